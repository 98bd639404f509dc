#include "tests/support/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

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

// Starts the program in folder at a new pseudo-terminal; its master side goes to terminal.
// The line editor's history goes into the folder; environment holds NAME=VALUE settings.
pid_t StartAtTerminal(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                      int& terminal, const std::vector<std::string>& environment = {}) {
  const std::string program = (BinFolder() / "tallymere").string();
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string state = (folder.Path() / "state").string();
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    if (chdir(folder.Path().c_str()) != 0) _exit(127);
    setenv("TERM", "xterm", 1);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    for (const std::string& setting : environment) {
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return child;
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

std::filesystem::path ScratchFolder::Write(const std::string& name,
                                           const std::string& content) const {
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

namespace {

enum class Waiting { kYes, kNo, kUnknown };

// Whether the program waits for typing: it sits in read(0, ...) and the terminal holds
// nothing it has not read yet. Unknown where the system does not show a process's
// system call.
Waiting WaitsForInput(pid_t child, int terminal) {
  std::ifstream syscall("/proc/" + std::to_string(child) + "/syscall");
  std::string number;
  std::string fd;
  if (!(syscall >> number)) return Waiting::kUnknown;
  if (number != "0" || !(syscall >> fd) || fd != "0x0") return Waiting::kNo;
  int unread = 0;
  // The terminal's side of the program: what it has been sent and not read.
  const int program = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  if (program < 0) return Waiting::kUnknown;
  const bool empty = ioctl(program, FIONREAD, &unread) == 0 && unread == 0;
  close(program);
  return empty ? Waiting::kYes : Waiting::kNo;
}

// Reads what the terminal shows until the program waits for input (true) or has ended
// or the deadline passed (false).
bool ReadUntilWaiting(pid_t child, int terminal, std::string& output,
                      std::chrono::steady_clock::time_point deadline, bool untilEnd) {
  // Without a view of the program's system call, a quiet terminal has to do.
  constexpr auto kQuiet = std::chrono::milliseconds(200);
  char buffer[4096];
  auto lastOutput = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    const int polled = poll(&ready, 1, 2);
    if (polled > 0) {
      const ssize_t got = read(terminal, buffer, sizeof buffer);
      if (got <= 0) return false;  // the program has ended and the terminal is closed
      output.append(buffer, static_cast<std::size_t>(got));
      lastOutput = std::chrono::steady_clock::now();
      continue;
    }
    if (untilEnd) continue;
    const Waiting waiting = WaitsForInput(child, terminal);
    if (waiting == Waiting::kYes) return true;
    if (waiting == Waiting::kUnknown && std::chrono::steady_clock::now() - lastOutput > kQuiet)
      return true;
  }
  return false;
}

}  // namespace

ProgramRun TypeAtTerminal(const ScratchFolder& folder, const std::vector<std::string>& keys,
                          const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
  int terminal = -1;
  const pid_t child = StartAtTerminal(folder, arguments, terminal, environment);
  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::vector<std::string> typed = keys;
  // The end of input: the end-of-file character at the start of a line.
  typed.push_back("\x04");
  bool alive = true;
  for (const std::string& piece : typed) {
    alive = ReadUntilWaiting(child, terminal, run.output, deadline, false);
    if (!alive || write(terminal, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
      break;
  }
  if (alive) ReadUntilWaiting(child, terminal, run.output, deadline, true);
  int raw = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &raw, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    usleep(1000);
  }
  if (ended != child) {
    kill(child, SIGKILL);
    waitpid(child, &raw, 0);
    close(terminal);
    run.status = -1;
    return run;
  }
  close(terminal);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

ProgramRun RunAtTerminal(const ScratchFolder& folder, const std::string& input,
                         const std::vector<std::string>& arguments) {
  std::vector<std::string> lines;
  std::istringstream in(input);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return TypeAtTerminal(folder, lines, arguments);
}

ProgramRun RunAtTerminalInSteps(const ScratchFolder& folder, const std::vector<TerminalStep>& steps,
                                const std::vector<std::string>& arguments) {
  int terminal = -1;
  const pid_t child = StartAtTerminal(folder, arguments, terminal);
  ProgramRun run;
  bool ended = false;  // the terminal closed: the program has ended
  // Reads what the terminal shows until test holds (true) or ten seconds pass (false).
  auto readUntil = [&](const std::function<bool()>& test) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!test()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{terminal, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(terminal, buffer, sizeof buffer);
      if (got <= 0) {
        ended = true;
        return test();
      }
      run.output.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  };
  bool onTime = true;
  std::size_t from = 0;
  for (const TerminalStep& step : steps) {
    std::size_t found = std::string::npos;
    onTime =
        readUntil([&] { return (found = run.output.find(step.after, from)) != std::string::npos; });
    if (!onTime) break;
    from = found + step.after.size();
    // Keys typed before the program reads them can be lost (an end of file typed before
    // the line editor takes the terminal over): type once it waits in its read.
    onTime = ReadUntilWaiting(child, terminal, run.output,
                              std::chrono::steady_clock::now() + std::chrono::seconds(10), false);
    if (!onTime) break;
    if (write(terminal, step.typed.data(), step.typed.size()) !=
        static_cast<ssize_t>(step.typed.size())) {
      onTime = false;
      break;
    }
  }
  if (onTime) onTime = readUntil([&] { return ended; });
  // The terminal closes as the program ends; it may take a moment more to be reaped.
  int raw = 0;
  pid_t reaped = 0;
  for (int tries = 0; onTime && (reaped = waitpid(child, &raw, WNOHANG)) == 0 && tries < 1000;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (reaped != child) {
    kill(child, SIGKILL);
    waitpid(child, &raw, 0);
    onTime = false;
  }
  close(terminal);
  run.status = onTime && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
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
