// HELP NAME at the command prompt and "!help" in the palette, through program runs.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "expr/FunctionLibrary.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

using tallymere_test::InOrder;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;

// Each case is a one-line script, so the name must be read from the rest of the HELP line and not
// from a prompt. The cases also pin the edges: a lower-case name is found, while a leading
// apostrophe counts as part of the name and finds nothing.
TEST(HelpCommand, ExplainsOneCommandByTheNameOnItsLine) {
  struct Case {
    const char* line;
    std::initializer_list<std::string> shown;  // in this order after the line
  };
  const Case cases[] = {
      {"HELP LINE", {"LINE: Draws lines", "  Specify first point:", "Close draws back"}},
      {"help saveas",
       {"SAVEAS: Saves the drawing", "Replace it? [Yes/No] <N>", "schedule.bak for schedule.dxf"}},
      {"HELP 'docs", {"No command is named \"'docs\"; HELP lists them."}},
      {"HELP DOCS",
       {"DOCS: Lists the open drawings, numbered (transparent: 'DOCS works inside another "
        "command)"}},
      {"HELP NOSUCH", {"No command is named \"NOSUCH\"; HELP lists them."}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const auto run = RunScript(folder, std::string(c.line) + "\n");
    SCOPED_TRACE(std::string(c.line) + "\n" + Shown(run));
    EXPECT_EQ(run.status, 0);
    // Searching from the echoed line keeps anything printed before it from satisfying the
    // expectations. The assertion has to come first, since substr throws when given npos.
    const std::size_t at = run.output.find(std::string("Command: ") + c.line + "\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(InOrder(run.output.substr(at), c.shown));
    // One command explained, not the whole list.
    EXPECT_EQ(run.output.find("Commands (those marked"), std::string::npos);
  }
}

TEST(HelpCommand, AloneStillListsAndEnterRepeatsTheWholeLine) {
  ScratchFolder folder;
  // The empty third line is the Enter under test: it must repeat HELP together with its argument.
  // NEW then gets a word it never asks for, and DOCS shows that the new drawing was opened all the
  // same.
  const auto run = RunScript(folder, "HELP\nHELP TEXT\n\nNEW extra\nDOCS\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      InOrder(run.output, {"Commands (those marked", " 'HELP ", "Command: HELP TEXT\n",
                           "Command: \nCommand name: TEXT\n",
                           "\"extra\" was not asked for by NEW; dropped.", "* 2  Drawing2.dxf"}));
  // One explanation comes from the typed line and one from the empty line that repeats it.
  EXPECT_EQ(tallymere_test::Count(run.output, "TEXT: Writes single-line texts"), 2);
}

TEST(PaletteHelp, NamesEveryPadCaptionEveryFunctionAndTheModes) {
  ScratchFolder folder;
  const auto run = RunScript(folder, "qix_tm\n!help\n!close\n", {});
  SCOPED_TRACE(Shown(run));
  ASSERT_EQ(run.status, 0);
  // The echo of !help splits the transcript: the palette's picture lies before it and the help
  // text after it, so a caption in the picture cannot pass for one in the help.
  const std::size_t helpAt = run.output.find("> !help\n");
  ASSERT_NE(helpAt, std::string::npos);
  const std::string picture = run.output.substr(0, helpAt);
  const std::string help = run.output.substr(helpAt);

  // The pad's captions as the palette's own picture shows them, in brackets on the
  // button rows (the rows before the settings).
  std::set<std::string> captions;
  // Excluding the closing bracket ends a match at the first one; excluding ▾ leaves out bracketed
  // texts that carry that mark.
  const std::regex button(R"(\[([^\]▾]+)\])");
  const std::size_t settings = picture.find("排列模式");
  ASSERT_NE(settings, std::string::npos);
  const std::string pad = picture.substr(0, settings);
  for (auto it = std::sregex_iterator(pad.begin(), pad.end(), button); it != std::sregex_iterator();
       ++it) {
    captions.insert((*it)[1]);
  }
  // Without this floor, a changed picture that yields no captions would let the loop below pass
  // without checking anything.
  EXPECT_GE(captions.size(), 20u);
  for (const std::string& caption : captions) {
    SCOPED_TRACE(caption);
    // The line break and the blanks on both sides make the caption a whole entry at the start of a
    // line, not a piece of some other text.
    EXPECT_NE(help.find("\n  " + caption + "  "), std::string::npos);
  }
  EXPECT_TRUE(
      InOrder(help, {"!type TEXT", "  !help  ", "\"=a*b/1000\"", "\"gll\" — ", "T  拾取一条直线"}));

  FunctionTable functions;
  // The expected names come from the library's own registration, so a function added there without
  // a help entry fails here.
  RegisterFunctions(functions);
  for (const auto& [name, entry] : functions) {
    SCOPED_TRACE(name);
    const std::string group = "  " + std::to_string(entry.arity) + " 个参数:";
    const std::size_t line = help.find(group);
    ASSERT_NE(line, std::string::npos);
    // Takes the rest of the group's line and pads it with blanks, so that the first and last names
    // can also be matched as whole words. A name that is merely part of a longer one does not
    // count.
    const std::string names =
        " " + help.substr(line + group.size(), help.find('\n', line) - line - group.size()) + " ";
    EXPECT_NE(names.find(" " + name + " "), std::string::npos);
  }
  EXPECT_TRUE(InOrder(help, {"i 是行号，第一行为 0", "ans 是上一行的结果", "新建", "修改",
                             "自动 — 改写最后一个变量的文本"}));
}

}  // namespace
