// The host's command table: what the program offers, and what a process that registers
// the table itself gets.

#include "cad/program/HostCommandTable.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "cad/commands/CommandStack.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

using cad::program::HostCommandEntry;
using cad::program::HostCommandTable;

// The table's names are ASCII.
std::string Narrow(const wchar_t* name) { return std::string(name, name + std::wcslen(name)); }

// The lines HELP lists, one per command, from a transcript.
std::vector<std::string> HelpLines(const std::string& transcript) {
  // The transcript must contain the list's heading, because substr throws otherwise; the caller
  // asserts this first. The heading line itself is read and dropped, and collecting stops at the
  // next command prompt or at the end of the text.
  std::vector<std::string> lines;
  std::istringstream in(transcript.substr(transcript.find("Commands (those marked")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("Command:", 0) != 0) lines.push_back(line);
  return lines;
}

TEST(HostCommandTable, TheProgramListsEveryCommandOfTheTableAndNoOther) {
  tallymere_test::ScratchFolder folder;
  const tallymere_test::ProgramRun run = tallymere_test::RunScript(folder, "HELP\n");
  SCOPED_TRACE(tallymere_test::Shown(run));
  ASSERT_EQ(run.status, 0);
  ASSERT_NE(run.output.find("Commands (those marked"), std::string::npos);
  const std::vector<std::string> lines = HelpLines(run.output);
  // Equal counts, together with exactly one line found per entry below, rule out a listed command
  // that the table lacks.
  EXPECT_EQ(lines.size(), HostCommandTable().size());
  for (const HostCommandEntry& entry : HostCommandTable()) {
    const std::string name = Narrow(entry.name);
    SCOPED_TRACE(name);
    // The mark is part of the prefix searched for, so a wrong transparent flag in the listing
    // leaves the count at 0.
    const std::string mark = (entry.flags & ACRX_CMD_TRANSPARENT) != 0 ? "'" : " ";
    int listed = 0;
    for (const std::string& line : lines) {
      // " 'NAME   summary": the mark, the name, blanks, the summary.
      if (line.rfind(" " + mark + name + " ", 0) != 0) continue;
      ++listed;
      // The summary must end the line, however many blanks precede it. The size is tested first
      // because the subtraction would wrap around on a shorter line.
      const std::string summary = entry.summary;
      EXPECT_TRUE(line.size() >= summary.size() &&
                  line.compare(line.size() - summary.size(), summary.size(), summary) == 0)
          << line;
    }
    // The blank after the name in the prefix keeps a command from being counted for another whose
    // name merely begins with it.
    EXPECT_EQ(listed, 1);
  }
}

// Registers into this process's own command stack, without a program run. The second call must
// neither add duplicates nor change the order, which is why the entries can be compared index by
// index.
TEST(HostCommandTable, RegisteringTwiceKeepsEachCommandOnceInTableOrder) {
  cad::program::RegisterHostCommands();
  cad::program::RegisterHostCommands();
  const std::vector<const cad::commands::Command*> all = cad::commands::Commands().All();
  // Stops the test on a mismatch, since the loop uses the same index for both lists and could run
  // past the table's end.
  ASSERT_EQ(all.size(), HostCommandTable().size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const HostCommandEntry& entry = HostCommandTable()[i];
    SCOPED_TRACE(Narrow(entry.name));
    EXPECT_STREQ(all[i]->groupName(), cad::commands::CommandStack::kHostGroup);
    EXPECT_STREQ(all[i]->globalName(), entry.name);
    EXPECT_STREQ(all[i]->localName(), entry.name);
    EXPECT_EQ(all[i]->commandFlags(), entry.flags);
    EXPECT_EQ(all[i]->functionAddr(), entry.function);
    EXPECT_EQ(all[i]->Summary(), entry.summary);
  }
}

}  // namespace
