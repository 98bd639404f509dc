// The program at a terminal of its own: Ctrl-D at the command prompt is QUIT, a second
// one at its question saves an emergency copy first; Ctrl-C cancels instead of killing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using tallymere_test::ReadFile;
using tallymere_test::RunAtTerminalInSteps;
using tallymere_test::ScratchFolder;
using tallymere_test::TerminalStep;

constexpr const char* kEnd = "\x04";        // Ctrl-D
constexpr const char* kInterrupt = "\x03";  // Ctrl-C
const std::string kQuestion = "Save changes to Drawing1.dxf? [Yes/No/Cancel] <Y>: ";

// Steps that make a text in the new drawing and come back to the command prompt.
std::vector<TerminalStep> MakeText() {
  return {{"Command: ", "TEXT\n"},    {"Specify start point", "0,0\n"}, {"Specify height", "\n"},
          {"Specify rotation", "\n"}, {"Enter text: ", "mine\n"},       {"Enter text: ", "\n"}};
}

TEST(Terminal, EndOfInputAtTheCommandPromptIsQuit) {
  const struct {
    const char* name;
    std::vector<TerminalStep> then;  // after the text is made and the prompt is back
    std::vector<std::string> shown;  // in this order
    bool recovered;                  // Drawing1.recover.dxf holds the text
  } cases[] = {
      {"a second Ctrl-D saves an emergency copy, then answers No",
       {{"Command: ", kEnd}, {kQuestion, kEnd}},
       {kQuestion, "An emergency copy of Drawing1.dxf is saved as Drawing1.recover.dxf."},
       true},
      {"No drops the changes", {{"Command: ", kEnd}, {kQuestion, "N\n"}}, {kQuestion}, false},
      {"Cancel stays at the prompt",
       {{"Command: ", kEnd}, {kQuestion, "C\n"}, {"Command: ", "QUIT\n"}, {kQuestion, "N\n"}},
       {kQuestion, "Command: QUIT", kQuestion},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::vector<TerminalStep> steps = MakeText();
    steps.insert(steps.end(), c.then.begin(), c.then.end());
    const auto run = RunAtTerminalInSteps(folder, steps);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.status, 0);
    std::size_t at = 0;
    for (const std::string& part : c.shown) {
      const std::size_t found = run.output.find(part, at);
      ASSERT_NE(found, std::string::npos) << "\"" << part << "\" not in order";
      at = found + part.size();
    }
    const fs::path copy = folder.Path() / "Drawing1.recover.dxf";
    EXPECT_EQ(fs::exists(copy), c.recovered);
    if (c.recovered) {
      EXPECT_NE(ReadFile(copy).find("mine"), std::string::npos);
    }
  }
}

TEST(Terminal, EndOfInputWithNothingChangedEndsAtOnce) {
  ScratchFolder folder;
  const auto run = RunAtTerminalInSteps(folder, {{"Command: ", kEnd}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Save changes"), std::string::npos) << run.output;
}

TEST(Terminal, InterruptCancelsTheCommandAndTheProgramGoesOn) {
  ScratchFolder folder;
  const auto run = RunAtTerminalInSteps(folder, {{"Command: ", kInterrupt},
                                                 {"*Cancel*", ""},
                                                 {"Command: ", "TEXT\n"},
                                                 {"Specify start point", "0,0\n"},
                                                 {"Specify height", kInterrupt},
                                                 {"Command: ", "DOCS\n"},
                                                 {"Open drawings", "QUIT\n"}});
  SCOPED_TRACE(run.output);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("Enter text"), std::string::npos) << "TEXT went on after Ctrl-C";
  // The line editor draws each prompt again after the console printed it.
  const std::size_t height = run.output.find("Specify height <2.5000>: ");
  ASSERT_NE(height, std::string::npos);
  const std::size_t cancel = run.output.find("*Cancel*\r\n", height);
  ASSERT_NE(cancel, std::string::npos);
  EXPECT_EQ(run.output.find("Command: ", cancel), run.output.find("Command: ", height));
  EXPECT_NE(run.output.find("DOCS", cancel), std::string::npos);
}

}  // namespace
