#include "tests/cad/app/ProgramRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tallymere_test {
namespace {

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::filesystem::path BinFolder() {
  const char* bin = std::getenv("TALLYMERE_BIN");
  if (bin == nullptr) throw std::runtime_error("TALLYMERE_BIN is not set");
  return bin;
}

ScratchFolder::ScratchFolder() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    m_path = base / ("tallymere-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(m_path)) break;
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code code;
  std::filesystem::remove_all(m_path, code);
}

std::filesystem::path ScratchFolder::Write(const std::string& name, const std::string& content) const {
  const std::filesystem::path path = m_path / name;
  std::ofstream out(path, std::ios::binary);
  out << content;
  return path;
}

ProgramRun RunProgram(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
  std::string command = "cd " + ShellQuoted(folder.Path().string()) + " && " +
                        ShellQuoted((BinFolder() / "tallymere").string());
  for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
  const std::filesystem::path out = folder.Path() / ".stdout";
  const std::filesystem::path err = folder.Path() / ".stderr";
  command += " </dev/null >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string());
  const int raw = std::system(command.c_str());
  ProgramRun run;
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = ReadAll(out);
  run.errors = ReadAll(err);
  return run;
}

ProgramRun RunScript(const ScratchFolder& folder, const std::string& script,
                     const std::vector<std::string>& arguments) {
  const std::filesystem::path path = folder.Write("script.scr", script);
  std::vector<std::string> all = {"--script", path.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunProgram(folder, all);
}

int Count(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); !needle.empty() && at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace tallymere_test
