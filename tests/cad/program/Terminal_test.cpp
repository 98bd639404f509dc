// The program at a terminal of its own: the banner, line editing, history and completion.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

using tallymere_test::ReadFile;

using tallymere_test::Count;
using tallymere_test::InOrder;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;
using tallymere_test::TypeAtTerminal;

// The byte sequences a terminal sends for these keys: an escape character, a bracket and a letter.
constexpr const char* kUp = "\x1b[A";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kHome = "\x1b[H";

// A drawing with two lines and a text, saved as two.dxf in folder.
void MakeDrawing(const ScratchFolder& folder) {
  // Each LINE is ended by an empty input. TEXT takes its default height and rotation, then one
  // line of text, then the empty line that ends it. This gives the 3 entities that the banner has
  // to count.
  const auto made = RunScript(
      folder, "LINE\n0,0\n10,0\n\nLINE\n0,5\n10,5\n\nTEXT\n0,10\n\n\nabc\n\nSAVEAS\ntwo.dxf\n");
  // A failed ASSERT leaves only this helper; the calling test goes on, with the failure already
  // recorded.
  ASSERT_EQ(made.status, 0) << Shown(made);
}

TEST(TerminalStart, ABannerNamesTheDrawingAndHowToStartButScriptsShowNone) {
  ScratchFolder folder;
  MakeDrawing(folder);
  struct Case {
    std::vector<std::string> arguments;
    const char* shown;
  };
  // The hint about qix_tm may appear only when the module is there to provide that command, so
  // --no-module drops the whole second sentence.
  const Case cases[] = {
      {{"two.dxf"},
       "tallymere: two.dxf (R2018 AC1032, code page ANSI_936, 3 entities in model space). "
       "Type qix_tm to open the calculator, HELP for commands.\r\nCommand: "},
      {{"--no-module", "two.dxf"},
       "tallymere: two.dxf (R2018 AC1032, code page ANSI_936, 3 entities in model space).\r\n"
       "Command: "},
  };
  for (const Case& c : cases) {
    // No keys are typed, so the input ends at the first prompt. Nothing has changed, so the
    // program ends without a question.
    const auto run = TypeAtTerminal(folder, {}, c.arguments);
    SCOPED_TRACE(c.arguments.front() + "\n" + Shown(run));
    EXPECT_EQ(run.status, 0);
    // Position 0 means that nothing is printed before the banner, and the text runs on to the
    // first prompt, so nothing comes between them either.
    EXPECT_EQ(run.output.find(c.shown), 0u);
  }
  const auto script = RunScript(folder, "DOCS\n", {"two.dxf"});
  EXPECT_EQ(script.output.find("Command: DOCS\n"), 0u) << Shown(script);
}

TEST(TerminalEditing, KeysEditTheLineAndTabCompletes) {
  struct Case {
    const char* name;
    // Enter is typed as a carriage return, as the key sends it; the line feeds of the script tests
    // would not be the same key.
    std::vector<std::string> keys;
    std::string shown;  // in the output after the last key
  };
  // Most cases prove an edit by its effect: "DOC" and Tab must become DOCS, whose list then shows
  // the drawing that NEW made. "DO" fits both DOCS and DONUT, so the names are listed. In the
  // Chinese text a single Left has to step over a whole character, three bytes in UTF-8, for 乙 to
  // land between the other two. Up twice passes DOCS and reaches NEW, which makes Drawing3.
  const Case cases[] = {
      {"command name", {"NEW\r", "DOC\t\r"}, "* 2  Drawing2.dxf"},
      {"command name in lower case", {"NEW\r", "doc\t\r"}, "* 2  Drawing2.dxf"},
      {"several names: their shared start",
       {"SA\t\r", "d.dxf\r"},
       "VE\r\nEnter file name <Drawing1.dxf>: "},
      // A changed drawing is left by QUIT and No, so that the end of input finds no question.
      {"keyword at a keyword prompt",
       {"-LAYER\r", "lo\t\r", "0\r", "\r", "QUIT\r", "N\r"},
       "Enter name list of layer(s) to lock: 0"},
      {"several words: listed", {"NEW\r", "DO\t\r"}, "DOCS  DONUT  "},
      {"Home then typing", {"NEW\r", std::string("OCS") + kHome + "D\r"}, "* 2  Drawing2.dxf"},
      {"Left inside Chinese text",
       {"TEXT\r", "0,0\r", "\r", "\r", std::string("甲丙") + kLeft + "乙\r", "\r", "LIST\r",
        "ALL\r", "\r", "QUIT\r", "N\r"},
       "Text: \"甲乙丙\""},
      {"Up recalls the earlier line",
       {"NEW\r", "DOCS\r", std::string(kUp) + kUp + "\r", "DOCS\r"},
       "* 3  Drawing3.dxf"},
      {"Ctrl-R finds an earlier line",
       {"NEW\r", "DOCS\r", "\x12NE", "\r", "DOCS\r"},
       "* 3  Drawing3.dxf"},
      {"a palette command", {"qix_tm\r", "!hel\t\r", "!close\r"}, "Palette input at the terminal"},
      {"Escape then Enter cancels the prompt",
       {"LINE\r", "1,1\x1b\r", "DOCS\r"},
       "* 1  Drawing1.dxf"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    // The C locale of a fresh root shell: the editor still edits UTF-8.
    const auto run = TypeAtTerminal(folder, c.keys, {}, {"LC_ALL=C", "LANG=C"});
    SCOPED_TRACE(std::string(c.name) + "\n" + Shown(run));
    EXPECT_EQ(run.status, 0);
    const std::size_t shown = run.output.rfind(c.shown);
    EXPECT_NE(shown, std::string::npos);
  }
}

TEST(TerminalHistory, EarlierSessionsAreKeptInTheStateFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::filesystem::path file;  // under the run's folder
  };
  // An empty XDG_STATE_HOME counts as not set, and the history then goes to .local/state under
  // HOME.
  const Case cases[] = {
      {"XDG_STATE_HOME", {}, "state/tallymere/history"},
      {"no XDG_STATE_HOME", {"XDG_STATE_HOME=", "HOME=."}, ".local/state/tallymere/history"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::vector<std::string> environment = c.environment;
    // HOME relative to the run's folder.
    for (std::string& setting : environment) {
      // The table cannot name the scratch folder, which is made anew for each case, so "HOME=."
      // stands in until the path is known.
      if (setting == "HOME=.") setting = "HOME=" + folder.Path().string();
    }
    const auto first =
        TypeAtTerminal(folder, {"NEW\r", "HELP LINE\r"}, {"--no-module"}, environment);
    ASSERT_EQ(first.status, 0) << Shown(first);
    const std::string history = ReadFile(folder.Path() / c.file);
    // HELP and LINE are looked for one after the other, so the check does not depend on how the
    // file writes the blank between them.
    EXPECT_TRUE(InOrder(history, {"NEW\n", "HELP", "LINE\n"})) << history;

    // Up twice in a new session: NEW of the first one.
    const auto second = TypeAtTerminal(folder, {std::string(kUp) + kUp + "\r", "DOCS\r"},
                                       {"--no-module"}, environment);
    SCOPED_TRACE(Shown(second));
    // A new session starts with Drawing1 alone, so Drawing2 can only come from a recalled NEW. The
    // first Up gives HELP LINE, the newest entry, and the second one NEW.
    EXPECT_NE(second.output.find("* 2  Drawing2.dxf"), std::string::npos);
  }
}

TEST(TerminalHistory, TheFileKeepsTheLastThousandInputs) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder.Path() / "state/tallymere");
  // The marker line that libedit puts at the top of its history files; the entries follow it, one
  // to a line.
  std::string old = "_HiStOrY_V2_\n";
  for (int i = 0; i < 1200; ++i) old += "OLD" + std::to_string(i) + "\n";
  folder.Write("state/tallymere/history", old);
  const auto run = TypeAtTerminal(folder, {"DOCS\r"});
  ASSERT_EQ(run.status, 0) << Shown(run);
  const std::string history = ReadFile(folder.Path() / "state/tallymere/history");
  // The 1200 old entries and the new DOCS make 1201, so the oldest 201, OLD0 to OLD200, have to go
  // and OLD201 becomes the first. The extra line feed belongs to the marker line.
  EXPECT_EQ(Count(history, "\n"), 1 + 1000);
  EXPECT_EQ(history.find("OLD200\n"), std::string::npos);
  EXPECT_TRUE(InOrder(history, {"OLD201\n", "OLD1199\nDOCS\n"}))
      << history.substr(history.size() - 40);
}

}  // namespace
