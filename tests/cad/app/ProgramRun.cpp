/*
 * Runs the tallymere program for tests and collects its exit status and what it printed.
 * RunProgram goes through the shell with output and errors sent to separate files, and RunScript
 * adds a script file to that. The two terminal runs use a pseudo-terminal instead, where both
 * streams arrive mixed in output and errors stays empty. ScratchFolder gives a run its working
 * folder and must outlive it. In each kind of run, a status of -1 means that no normal exit was
 * seen.
 */
#include "tests/cad/app/ProgramRun.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tallymere_test {
namespace {

// Single quotes keep the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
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

// Starts the program in folder at a new pseudo-terminal; its master side goes to terminal.
pid_t StartAtTerminal(const ScratchFolder& folder, const std::vector<std::string>& arguments, int& terminal) {
  const std::string program = (BinFolder() / "tallymere").string();
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of all, so that vector must be complete before the loop
  // and stay alive until execv. The closing null marks the end of the list for execv.
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // process. 127 is the shell's own code for a command that could not be run.
    if (chdir(folder.Path().c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

}  // namespace

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
    // False means the name is taken, so another number is tried. Other failures throw, which keeps
    // the loop from spinning.
    if (std::filesystem::create_directory(m_path)) break;
  }
}

ScratchFolder::~ScratchFolder() {
  // With an error code, remove_all reports a failed removal here rather than throwing out of the
  // destructor.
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
  // Input from /dev/null gives the program an immediate end of file, so a prompt cannot hang the
  // test. The two result files lie in the scratch folder and are replaced by its next run.
  command += " </dev/null >" + ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string());
  const int raw = std::system(command.c_str());
  ProgramRun run;
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = ReadFile(out);
  run.errors = ReadFile(err);
  return run;
}

ProgramRun RunScript(const ScratchFolder& folder, const std::string& script,
                     const std::vector<std::string>& arguments) {
  const std::filesystem::path path = folder.Write("script.scr", script);
  std::vector<std::string> all = {"--script", path.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunProgram(folder, all);
}

ProgramRun RunAtTerminal(const ScratchFolder& folder, const std::string& input,
                         const std::vector<std::string>& arguments) {
  int terminal = -1;
  const pid_t child = StartAtTerminal(folder, arguments, terminal);
  // The end of input is the terminal's end-of-file character at the start of a line.
  const std::string typed = input + "\x04";
  if (write(terminal, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    throw std::runtime_error("cannot type into the terminal");
  }
  ProgramRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    // Linux reports a closed terminal as a read error rather than as zero bytes, so both count as
    // the end.
    if (got <= 0) break;  // the program has ended and the terminal is closed
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(terminal);
  int raw = 0;
  // Waiting comes after the reading: a program with much to print would block on a full terminal
  // and never exit.
  waitpid(child, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

ProgramRun RunAtTerminalInSteps(const ScratchFolder& folder, const std::vector<TerminalStep>& steps,
                                const std::vector<std::string>& arguments) {
  int terminal = -1;
  const pid_t child = StartAtTerminal(folder, arguments, terminal);
  ProgramRun run;
  bool ended = false;  // the terminal closed: the program has ended
  // Reads what the terminal shows until test holds (true) or ten seconds pass (false).
  auto readUntil = [&](const std::function<bool()>& test) {
    // Set anew on each call, so every step has its own ten seconds. The steady clock ignores
    // changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!test()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{terminal, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(terminal, buffer, sizeof buffer);
      if (got <= 0) {
        ended = true;
        // The last output may already satisfy the test, and waiting for the end itself succeeds
        // here because ended has just been set.
        return test();
      }
      run.output.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  };
  bool onTime = true;
  // Each search starts behind the previous match, so the same prompt can be awaited twice. A
  // 9-character prompt found at 0 makes the next search start at 9.
  std::size_t from = 0;
  for (const TerminalStep& step : steps) {
    std::size_t found = std::string::npos;
    onTime = readUntil([&] { return (found = run.output.find(step.after, from)) != std::string::npos; });
    if (!onTime) break;
    from = found + step.after.size();
    if (write(terminal, step.typed.data(), step.typed.size()) != static_cast<ssize_t>(step.typed.size())) {
      onTime = false;
      break;
    }
  }
  if (onTime) onTime = readUntil([&] { return ended; });
  // The terminal closes as the program ends; it may take a moment more to be reaped.
  int raw = 0;
  pid_t reaped = 0;
  // WNOHANG answers 0 while the child still runs; 1000 tries of 10 ms allow about ten seconds.
  // After a missed step the loop is skipped and reaped stays 0, which leads to the kill below.
  for (int tries = 0; onTime && (reaped = waitpid(child, &raw, WNOHANG)) == 0 && tries < 1000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (reaped != child) {
    kill(child, SIGKILL);
    // Even a killed child must be waited for, or it stays behind as a zombie.
    waitpid(child, &raw, 0);
    onTime = false;
  }
  // Closed only after the child is reaped, since closing the master side sends a hangup to a
  // program still running there.
  close(terminal);
  run.status = onTime && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". An empty needle gives 0; it
// would otherwise match at the same place forever.
int Count(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); !needle.empty() && at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace tallymere_test
