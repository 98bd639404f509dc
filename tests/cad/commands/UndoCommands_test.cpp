// U, UNDO and REDO in the real program: after each kind of command the drawing saved after
// U is the drawing saved before the command, byte for byte, and REDO brings back what the
// command made, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

namespace fs = std::filesystem;
using tallymere_test::ReadFile;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;

// Each part occurs in text after the end of the part before it.
testing::AssertionResult Sequence(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    const std::size_t found = text.find(part, at);
    if (found == std::string::npos)
      return testing::AssertionFailure() << "\"" << part << "\" not in order";
    at = found + part.size();
  }
  return testing::AssertionSuccess();
}

// A drawing read from a file: two columns of texts, a line, a block and a layer.
const std::string kSetUp =
    "TEXT\n0,0\n1\n0\n4\n5\n\n"
    "TEXT\n10,0\n1\n0\nx\ny\n\n"
    "LINE\n20,0\n25,5\n\n"
    "-LAYER\nNew\nL1\n\n"
    "-BLOCK\nB0\n0,0\n20,0\n\n"
    "SAVEAS\nbase.dxf\n";

// Makes base.dxf in folder; false when the set-up run failed.
bool MakeBase(const ScratchFolder& folder) {
  const auto run = RunScript(folder, kSetUp);
  EXPECT_EQ(run.status, 0) << Shown(run);
  return run.status == 0 && fs::exists(folder.Path() / "base.dxf");
}

struct StepCase {
  const char* name;     // the command's name as U reports it
  std::string command;  // the script lines of the command
  bool module;          // runs with the calculator module
};

TEST(UndoCommands, UndoAndRedoOfEachKindOfCommandRestoreTheDrawingByteForByte) {
  const StepCase cases[] = {
      {"TEXT", "TEXT\n30,0\n2\n15\nfirst\nsecond\n\n", false},
      {"LINE", "LINE\n0,10\n5,10\n5,15\nClose\n", false},
      {"DONUT", "DONUT\n1\n2\n7,7\n8,8\n\n", false},
      {"-BLOCK", "-BLOCK\nB1\n0,0\nW\n-1,-3\n11,2\n\n", false},
      {"-INSERT", "-INSERT\nB0\n3,3\n2\n1\n30\n", false},
      {"ERASE", "ERASE\nALL\n\n", false},
      {"-LAYER", "-LAYER\nNew\nL2\nSet\nL1\nLOck\nL1\n\n", false},
      {"TILEMODE", "TILEMODE\n0\n", false},
      {"qix_tm", "qix_tm\n!output new\n=a*2\nw\n-1,-3\n5,2\n\n0,-10\n20,-10\n", true},
      {"qix_tm", "qix_tm\n!output modify\n=a*2+0.5\nw\n-1,-3\n5,2\n\nw\n9,-3\n15,2\n\n", true},
      {"qix_tm", "qix_tm\n!output auto\n!decimals 3\n=a/3\nw\n-1,-3\n5,2\n\n", true},
      // A transparent command is part of the step it runs in.
      {"-INSERT", "-INSERT\nB0\n'qix_tm\n=1+1\n!close\n3,3\n1\n1\n0\n", true},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.command);
    ScratchFolder folder;
    ASSERT_TRUE(MakeBase(folder));
    const std::vector<std::string> arguments =
        c.module ? std::vector<std::string>{"base.dxf"}
                 : std::vector<std::string>{"--no-module", "base.dxf"};
    // The command alone, for what REDO must bring back.
    const auto plain = RunScript(folder, c.command + "SAVEAS\nafter.dxf\n", arguments);
    EXPECT_EQ(plain.status, 0) << Shown(plain);
    const std::string script =
        "SAVEAS\nbefore.dxf\n" + c.command + "U\nSAVEAS\nundone.dxf\nREDO\nSAVEAS\nredone.dxf\n";
    const auto run = RunScript(folder, script, arguments);
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(
        Sequence(run.output, {std::string("Undone: ") + c.name, std::string("Redone: ") + c.name}));
    const std::string base = ReadFile(folder.Path() / "base.dxf");
    const std::string before = ReadFile(folder.Path() / "before.dxf");
    const std::string after = ReadFile(folder.Path() / "after.dxf");
    EXPECT_EQ(before, base) << "an unchanged drawing is saved as read";
    EXPECT_NE(after, before) << "the command changed nothing";
    EXPECT_TRUE(ReadFile(folder.Path() / "undone.dxf") == before)
        << "U did not restore the drawing";
    EXPECT_TRUE(ReadFile(folder.Path() / "redone.dxf") == after)
        << "REDO did not bring the change back";
  }
}

struct ScriptCase {
  const char* name;
  std::string script;
  std::vector<std::string> printed;  // in this order
  std::vector<std::string> same;     // pairs of files that must be equal
};

TEST(UndoCommands, StepsCountsAndTheRedoList) {
  const ScriptCase cases[] = {
      {"nothing to undo or redo; LIST is no step",
       "U\nREDO\nLIST\nALL\n\nU\n",
       {"Nothing to undo.", "Nothing to redo.", "Command: LIST", "Nothing to undo."},
       {}},
      {"UNDO with a count, then everything",
       "SAVEAS\ns0.dxf\nTEXT\n0,20\n1\n0\nt1\n\nSAVEAS\ns1.dxf\nLINE\n0,0\n1,"
       "1\n\nERASE\nL\n\nUNDO\n2\nSAVEAS\nu2.dxf\n"
       "UNDO\n\nSAVEAS\nu3.dxf\nUNDO\n5\nREDO\nSAVEAS\nr.dxf\n",
       {"Enter the number of operations to undo <1>: 2", "Undone: ERASE", "Undone: LINE",
        "Enter the number of operations to undo <1>: \n", "Undone: TEXT", "Nothing to undo.",
        "Redone: TEXT"},
       {"s1.dxf", "u2.dxf", "s0.dxf", "u3.dxf", "r.dxf", "s1.dxf"}},
      {"a change clears the redo list",
       "TEXT\n0,20\n1\n0\nt1\n\nU\nLINE\n0,0\n1,1\n\nREDO\nU\nU\n",
       {"Undone: TEXT", "Command: REDO", "Nothing to redo.", "Undone: LINE", "Nothing to undo."},
       {}},
      {"a cancelled command keeps what it made",
       "TEXT\n0,20\n1\n0\nkept\n*cancel*\nU\n",
       {"Undone: TEXT"},
       {}},
      {"U is no step of its own",
       "TEXT\n0,20\n1\n0\nt1\n\nU\nU\nREDO\nREDO\n",
       {"Undone: TEXT", "Nothing to undo.", "Redone: TEXT", "Nothing to redo."},
       {}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    ASSERT_TRUE(MakeBase(folder));
    const auto run = RunScript(folder, c.script, {"--no-module", "base.dxf"});
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Sequence(run.output, c.printed));
    for (std::size_t i = 0; i + 1 < c.same.size(); i += 2) {
      EXPECT_TRUE(ReadFile(folder.Path() / c.same[i]) == ReadFile(folder.Path() / c.same[i + 1]))
          << c.same[i] << " differs from " << c.same[i + 1];
    }
  }
}

TEST(UndoCommands, EachDrawingKeepsItsOwnSteps) {
  ScratchFolder folder;
  ASSERT_TRUE(MakeBase(folder));
  // Drawing 1 gets a text, drawing 2 (new) a line; U in each takes back only its own.
  const std::string script =
      "TEXT\n0,20\n1\n0\nin "
      "one\n\nNEW\nLINE\n0,0\n1,1\n\nSAVEAS\ntwo.dxf\nSWITCH\n1\nU\nSAVEAS\none.dxf\n"
      "SWITCH\n2\nU\nU\n";
  const auto run = RunScript(folder, script, {"--no-module", "base.dxf"});
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Sequence(run.output,
                       {"Undone: TEXT", "Command: SWITCH", "Undone: LINE", "Nothing to undo."}));
  EXPECT_TRUE(ReadFile(folder.Path() / "one.dxf") == ReadFile(folder.Path() / "base.dxf"));
  EXPECT_NE(ReadFile(folder.Path() / "two.dxf").find("LINE"), std::string::npos);
}

}  // namespace
