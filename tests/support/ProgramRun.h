// Runs the tallymere program of this build on a script, in a fresh folder of its own,
// and collects what it printed and its exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace tallymere_test {

struct ProgramRun {
  int status = -1;     // exit status; -1 when the program did not exit normally
  std::string output;  // standard output (the transcript)
  std::string errors;  // standard error
};

// The build's bin folder (TALLYMERE_BIN).
std::filesystem::path BinFolder();

// A fresh empty folder for one run, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return m_path; }
  // Writes a file in the folder and returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path m_path;
};

// Runs the program with the arguments, in folder, with no terminal input.
ProgramRun RunProgram(const ScratchFolder& folder, const std::vector<std::string>& arguments);

// Writes script to "script.scr" in folder and runs the program on it; extra arguments
// follow --script FILE.
ProgramRun RunScript(const ScratchFolder& folder, const std::string& script,
                     const std::vector<std::string>& arguments = {"--no-module"});

// Runs the program at a terminal of its own (a pseudo-terminal, TERM=xterm, its state
// folder XDG_STATE_HOME in folder/state), typing the lines of input and then the end of
// input; output holds everything the terminal showed, the typed lines echoed among it.
ProgramRun RunAtTerminal(const ScratchFolder& folder, const std::string& input,
                         const std::vector<std::string>& arguments = {"--no-module"});

// The same with keystrokes: each piece is typed when the program waits for input (it
// sits in a read of the terminal with nothing typed unread), then the end of input.
// environment holds NAME=VALUE settings for the program. A program that does not end
// within a minute is killed (status -1).
ProgramRun TypeAtTerminal(const ScratchFolder& folder, const std::vector<std::string>& keys,
                          const std::vector<std::string>& arguments = {"--no-module"},
                          const std::vector<std::string>& environment = {});

// One step of typing at the program's terminal: once the terminal has shown `after`
// (after what the step before waited for), `typed` is typed.
struct TerminalStep {
  std::string after;
  std::string typed;
};
// Runs the program at a terminal of its own and types the steps in turn, then waits for
// it to end. A step whose text does not show within ten seconds, or a program that does
// not end then, is killed: status -1, output as far as it came.
ProgramRun RunAtTerminalInSteps(const ScratchFolder& folder, const std::vector<TerminalStep>& steps,
                                const std::vector<std::string>& arguments = {"--no-module"});

// How many times needle occurs in text.
int Count(const std::string& text, const std::string& needle);

}  // namespace tallymere_test
