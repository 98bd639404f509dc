// End-to-end runs of the tallymere program: options, script rules, exit statuses, the
// command prompt.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

using tallymere_test::Count;
using tallymere_test::ErrorsAre;
using tallymere_test::RunProgram;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;

// One command line and what the run must give. Both texts are looked for as parts of their stream,
// so a row pins only the words it names; an empty text skips its search.
struct OptionCase {
  std::vector<std::string> arguments;
  int status;
  std::string errorText;   // expected in standard error ("" for none)
  std::string outputText;  // expected in standard output
};

// A refused command line ends with status 2, which keeps it apart from the status 1 of a script or
// command that failed in the tests further down. The two help rows belong here as the counterpart:
// asking for help is no error, even beside another option, and gives 0.
TEST(ProgramOptions, BadOptionsEndWithStatusTwo) {
  // A missing value is refused in both spellings: "--script" as the last argument and "--script="
  // with nothing after the sign. The file names are relative and nothing creates them in the run's
  // folder, so those rows reach the messages about files that cannot be read. The registry row
  // shows that a named registry must be readable even with --no-module.
  const OptionCase cases[] = {
      {{"--help"}, 0, "", "Usage: tallymere"},
      {{"-h", "--no-module"}, 0, "", "--registry FILE"},
      {{"--bogus"}, 2, "unknown option --bogus", ""},
      {{"--script"}, 2, "option --script needs a file", ""},
      {{"--script="}, 2, "option --script needs a file", ""},
      {{"--registry"}, 2, "option --registry needs a file", ""},
      {{"--script", "missing.scr"}, 2, "cannot read the script missing.scr", ""},
      {{"--script", "."}, 2, "cannot read the script .: it is a folder", ""},
      {{"--registry", "missing.ini", "--no-module"},
       2,
       "missing.ini: cannot read the application registry",
       ""},
      {{"--no-module", "--no-module"}, 2, "option --no-module is given twice", ""},
      {{"--module", "x.arx", "--no-module"}, 2, "--module and --no-module exclude each other", ""},
      {{"a.dxf", "b.dxf"}, 2, "only one drawing can be given", ""},
      {{"--gui", "--terminal"}, 2, "--gui and --terminal exclude each other", ""},
      {{"--script", "x.scr", "--gui"}, 2, "--gui and --script exclude each other", ""},
  };
  for (const OptionCase& test : cases) {
    ScratchFolder folder;
    const auto run = RunProgram(folder, test.arguments);
    // The table has no names for its rows, so the arguments themselves are joined to tell in a
    // failure which row it was.
    std::string shown;
    for (const std::string& argument : test.arguments) shown += " " + argument;
    SCOPED_TRACE("arguments:" + shown + "\n" + Shown(run));
    EXPECT_EQ(run.status, test.status);
    if (!test.errorText.empty()) {
      EXPECT_NE(run.errors.find(test.errorText), std::string::npos);
    }
    if (!test.outputText.empty()) {
      EXPECT_NE(run.output.find(test.outputText), std::string::npos);
    }
  }
}

// Without a display the window cannot open: one line says so and the terminal runs.
TEST(ProgramOptions, GuiFallsBackToTheTerminalWithoutADisplay) {
  struct Case {
    const char* display;  // DISPLAY, or null for none
    const char* notice;
  };
  const Case cases[] = {
      {nullptr, "tallymere: the window cannot open (no display"},
      {":987",
       "tallymere: the window cannot open (the display cannot be reached); using the terminal\n"},
  };
  // Qt can take its platform from either variable without looking at DISPLAY, so both must go
  // before DISPLAY alone decides the outcome. These calls change the environment of the test
  // process itself, and the changes last beyond this test.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  for (const Case& c : cases) {
    if (c.display)
      setenv("DISPLAY", c.display, 1);
    else
      unsetenv("DISPLAY");
    ScratchFolder folder;
    const auto run = RunProgram(folder, {"--gui", "--no-module"});
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.status, 0);
    // Exactly one line feed in standard error means that the notice stands alone: a second
    // message, from the program or from Qt, would fail the row. The first notice is only the start
    // of its line, while the second one is pinned to its end.
    EXPECT_EQ(Count(run.errors, "\n"), 1);
    EXPECT_NE(run.errors.find(c.notice), std::string::npos);
    EXPECT_NE(run.output.find("Command: "), std::string::npos) << "the terminal's command prompt";
  }
}

// One script and the outcome of its run. The absent text is usually what a command behind the
// failing line would have printed, so that its absence shows the run stopped there.
struct ScriptCase {
  const char* name;
  std::string script;
  int status;
  std::string errorText;   // expected in standard error ("" for none)
  std::string absentText;  // must not be in standard output ("" for no check)
};

TEST(ProgramScripts, ExitStatusFollowsTheScriptRules) {
  const ScriptCase cases[] = {
      {"empty script", "", 0, "", ""},
      {"known commands", "HELP\nDOCS\n", 0, "", ""},
      {"comment lines are skipped", "; NOSUCH\nDOCS\n", 0, "", "NOSUCH"},
      {"carriage return dropped", "DOCS\r\nHELP\r\n", 0, "", ""},
      {"no final line feed", "DOCS", 0, "", ""},
      {"unknown command ends the run", "DOCS\nNOSUCH\nNEW\n", 1,
       "script.scr:2: Unknown command \"NOSUCH\"", "Command: NEW"},
      {"a blank is part of the name", "DOCS \n", 1, "script.scr:1: Unknown command \"DOCS \"", ""},
      {"end inside a prompt fails", "SWITCH\n", 1, "script.scr:1: the input ends inside a command",
       ""},
      {"malformed number ends the run", "SWITCH\nx1\nNEW\n", 1, "script.scr:2:", "Command: NEW"},
      {"number out of range ends the run", "NEW\nSWITCH\n3\nNEW\n", 1,
       "script.scr:3: There is no drawing 3", "Drawing3.dxf"},
      {"escape at a prompt cancels only the command", "SWITCH\n*cancel*\nDOCS\n", 0, "", ""},
      {"escape at the command prompt", "*cancel*\nDOCS\n", 0, "", ""},
      {"quit ends the program", "QUIT\nNOSUCH\n", 0, "", "NOSUCH"},
      {"transparent command at the command prompt", "'DOCS\n", 0, "", ""},
      {"modal command typed transparently", "'NEW\n", 1,
       "script.scr:1: NEW cannot be used transparently", ""},
      {"transparent command inside a prompt", "NEW\nSWITCH\n'DOCS\n1\n", 0, "", ""},
      {"modal command inside a prompt is refused", "NEW\nSWITCH\n'NEW\n1\n", 1,
       "script.scr:3:", "Drawing3.dxf"},
      {"not UTF-8", "DOCS\n\xff\xfe\n", 1, "script.scr:2:", ""},
      {"a lone apostrophe names nothing", "'\nDOCS\n", 1, "script.scr:1: Unknown command \"\"",
       "Open drawings"},
  };
  for (const ScriptCase& test : cases) {
    ScratchFolder folder;
    const auto run = RunScript(folder, test.script);
    SCOPED_TRACE(std::string(test.name) + "\n" + Shown(run));
    EXPECT_EQ(run.status, test.status);
    // The empty text is passed on as well, so the rows with status 0 have their standard error
    // checked too.
    EXPECT_TRUE(ErrorsAre(run, test.errorText));
    // The guard is needed: an empty string is found at position 0 of every text, so a row without
    // an absent text would fail.
    if (!test.absentText.empty()) {
      EXPECT_EQ(run.output.find(test.absentText), std::string::npos);
    }
  }
}

TEST(ProgramScripts, TranscriptEchoesEachInputAfterItsPrompt) {
  ScratchFolder folder;
  // NEW adds Drawing2 and makes it current, which is why the prompt expected below offers 1-2 with
  // 2 as its default. The script's lines are not typed at a terminal, so they show up in the
  // output only because the program writes them behind its prompts.
  const auto run = RunScript(folder, "NEW\nSWITCH\n1\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("Command: NEW\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Drawing number to make current (1-2) <2>: 1\n"), std::string::npos)
      << run.output;
}

TEST(ProgramScripts, EscapeAtTheCommandPromptIsShownOnce) {
  ScratchFolder folder;
  const auto run = RunScript(folder, "*cancel*\nDOCS\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Count(run.output, "*Cancel*"), 1) << run.output;
  // The count alone would accept the word in any place. This also pins that the cancelled prompt
  // ends its line and that the next prompt follows at once.
  EXPECT_NE(run.output.find("Command: *Cancel*\nCommand: DOCS\n"), std::string::npos) << run.output;
}

TEST(ProgramScripts, EnterAloneRepeatsThePreviousCommand) {
  ScratchFolder folder;
  // The run starts with Drawing1. NEW makes Drawing2 and the two empty lines repeat it for
  // Drawing3 and Drawing4, so a missing Drawing4 or an extra Drawing5 shows a wrong number of
  // repeats.
  const auto run = RunScript(folder, "NEW\n\n\nDOCS\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("Drawing4.dxf"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Drawing5.dxf"), std::string::npos) << run.output;
}

TEST(ProgramScripts, EnterAloneBeforeAnyCommandDoesNothing) {
  ScratchFolder folder;
  const auto run = RunScript(folder, "\nDOCS\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  // One list comes from DOCS itself. A second one would mean that the empty line had run
  // something, although there was no command to repeat.
  EXPECT_EQ(Count(run.output, "Open drawings"), 1) << run.output;
}

TEST(ProgramDrawings, DocsNumbersTheDrawingsAndMarksTheCurrentAndTheChangedOnes) {
  ScratchFolder folder;
  // NEW makes Drawing2, and the line drawn there marks it as modified; the empty input ends LINE.
  // SWITCH goes back to the untouched Drawing1, which CLOSE can therefore close without a question
  // that would take DOCS as its answer. Drawing2 then moves up to number 1 and becomes the current
  // one.
  const auto run = RunScript(folder, "NEW\nLINE\n0,0\n10,10\n\nSWITCH\n1\nDOCS\nCLOSE\nDOCS\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  // The text runs on to the next prompt, so a third row in the list would fail the check.
  EXPECT_NE(run.output.find("Open drawings (* the current one):\n"
                            "* 1  Drawing1.dxf\n"
                            "  2  Drawing2.dxf  (modified)\n"
                            "Command: CLOSE"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Open drawings (* the current one):\n"
                            "* 1  Drawing2.dxf  (modified)\n"),
            std::string::npos)
      << run.output;
}

TEST(ProgramScripts, DrawingThatCannotBeOpenedStopsTheScript) {
  ScratchFolder folder;
  const auto run = RunScript(folder, "NEW\n", {"--no-module", "nothing-here.dxf"});
  // The status is 1 and not 2, because the command line itself is well formed and only the opening
  // fails. The script must stop before its first command, or NEW would work on some other drawing
  // than the one asked for.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("cannot open nothing-here.dxf"), std::string::npos) << run.errors;
  EXPECT_EQ(run.output.find("Command: NEW"), std::string::npos) << run.output;
}

TEST(ProgramAtTerminal, APersonIsAskedAgainAndTheRunGoesOn) {
  ScratchFolder folder;
  // The same mistakes end a script with status 1. Here NOSUCH is only explained, and 7, with two
  // drawings open, makes SWITCH ask again and take the 1. Neither of them changes the exit status.
  const auto run = tallymere_test::RunAtTerminal(folder, "NOSUCH\nNEW\nSWITCH\n7\n1\nDOCS\n");
  SCOPED_TRACE(run.output);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Unknown command \"NOSUCH\". Type HELP for the list of commands."),
            std::string::npos);
  EXPECT_NE(run.output.find("There is no drawing 7; DOCS lists the 2 open drawings."),
            std::string::npos);
  EXPECT_NE(run.output.find("* 1  Drawing1.dxf"), std::string::npos);
  // The terminal shows each typed line once: the transcript does not echo it again.
  EXPECT_EQ(Count(run.output, "NEW"), 1);
}

TEST(ProgramAtTerminal, ARefusedTransparentCommandIsExplainedAndThePromptAskedAgain) {
  struct Case {
    const char* typed;  // at SWITCH's prompt
    const char* message;
  };
  // Each message is pinned together with the prompt that follows it, so nothing may be printed
  // between them. Line ends are CR LF because the terminal turns each line feed of the output into
  // that pair. The 'SWITCH row tries the command that is already asking.
  const Case cases[] = {
      {"'NEW", "NEW cannot be used transparently.\r\nDrawing number to make current (1-2) <2>: "},
      {"'SWITCH",
       "SWITCH cannot be used transparently.\r\nDrawing number to make current (1-2) <2>: "},
      {"'NOSUCH", "Unknown command \"NOSUCH\".\r\nDrawing number to make current (1-2) <2>: "},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    // The 1 behind the refused line is read by SWITCH only if its prompt is still open. DOCS then
    // has to mark Drawing1, although NEW had made Drawing2 current.
    const auto run = tallymere_test::RunAtTerminal(
        folder, std::string("NEW\nSWITCH\n") + c.typed + "\n1\nDOCS\n");
    SCOPED_TRACE(std::string(c.typed) + "\n" + run.output);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(c.message), std::string::npos);
    EXPECT_NE(run.output.find("* 1  Drawing1.dxf"), std::string::npos);
  }
}

TEST(ProgramAtTerminal, AFailedCommandStillSetsTheExitStatus) {
  ScratchFolder folder;
  const auto run = tallymere_test::RunAtTerminal(folder, "ARX\nLoad\nabsent.arx\nDOCS\n");
  SCOPED_TRACE(run.output);
  // A command that was started and failed counts, unlike a mistyped name or number, which leaves
  // the status at 0. The DOCS list below shows that the run went on all the same and did not stop
  // at the failure.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("no such module file"), std::string::npos);
  EXPECT_NE(run.output.find("* 1  Drawing1.dxf"), std::string::npos);
}

TEST(ProgramScripts, HelpListsEveryHostCommand) {
  ScratchFolder folder;
  const auto run = RunScript(folder, "HELP\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  // The blanks around the names keep a name from matching inside a longer word. DOCS and HELP are
  // listed with an apostrophe, the sign with which a command is typed transparently.
  for (const char* name : {" ARX ", " CLOSE ", "'DOCS ", "'HELP ", " NEW ", " QUIT ", " SWITCH "}) {
    EXPECT_NE(run.output.find(name), std::string::npos) << name << "\n" << run.output;
  }
}

}  // namespace

namespace {

// Texts of a drawing and typed lines reach the terminal with their control characters in
// caret form: a text holding a terminal's title sequence cannot retitle it when LISTed.
TEST(ProgramOutput, ControlCharactersArePrintedInCaretForm) {
  // In caret form a control byte is shown as ^ and the character 0x40 above it: 0x1B becomes ^[
  // and 0x07 becomes ^G. By the same rule the tab that the script adds, 0x09, becomes ^I.
  const std::string title = "\x1b]0;owned\x07";
  const std::string shown = "^[]0;owned^G";
  ScratchFolder folder;
  // The text is listed once as it was typed and once after SAVEAS and OPEN have taken it through a
  // file. The last line is typed where a command name is expected, so its control characters come
  // back in an error message. Its literal is split in two because a hex escape takes in every hex
  // digit behind it: \x9B followed directly by 2 would be read as one escape.
  const std::string script = "TEXT\n0,0\n1\n0\n" + title +
                             "\tend\n\nLIST\nL\n\nSAVEAS\nt.dxf\nOPEN\nt.dxf\nLIST\nALL\n\n" +
                             "\x1b[2J\xC2\x9B"
                             "2J\n";
  const auto run = RunScript(folder, script);
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Count(run.output, "Text: \"" + shown + "^Iend\""), 2) << "LIST before and after saving";
  // C2 9B is the UTF-8 form of U+009B, a control character above the ASCII range. It is shown as
  // M- and the caret form of the value less 0x80: 0x9B - 0x80 = 0x1B, thus M-^[.
  EXPECT_NE(run.errors.find("Unknown command \"^[[2JM-^[2J\""), std::string::npos);
  for (const std::string* stream : {&run.output, &run.errors}) {
    EXPECT_EQ(stream->find_first_of("\x1b\x07\t\r"), std::string::npos);
    // The two bytes are searched for as a pair, since either of them alone can be part of an
    // ordinary UTF-8 character.
    EXPECT_EQ(stream->find("\xC2\x9B"), std::string::npos);
  }
}

}  // namespace

namespace {

// A script that ends with unsaved changes says which drawings have them; its exit status
// stays what it was.
TEST(ProgramOutput, ScriptEndingWithUnsavedChangesNamesTheDrawings) {
  const std::string text = "TEXT\n0,0\n\n\nt\n\n";
  // In the second case the two NEWs make Drawing2 and Drawing3, and the text goes into the latter;
  // Drawing2 stays unchanged and must not be named. SAVEAS and the N to QUIT's question both
  // settle the changes, so no notice follows.
  const struct {
    const char* name;
    std::string script;
    int status;
    std::string errors;
  } cases[] = {
      {"one changed", text, 0,
       "tallymere: the script ended with unsaved changes to Drawing1.dxf\n"},
      {"two of three changed", text + "NEW\nNEW\n" + text, 0,
       "tallymere: the script ended with unsaved changes to Drawing1.dxf\n"
       "tallymere: the script ended with unsaved changes to Drawing3.dxf\n"},
      {"a failed run too", text + "NOSUCH\n", 1,
       "script.scr:7: Unknown command \"NOSUCH\". Type HELP for the list of commands.\n"
       "tallymere: the script ended with unsaved changes to Drawing1.dxf\n"},
      {"saved", text + "SAVEAS\nt.dxf\n", 0, ""},
      {"QUIT without saving", text + "QUIT\nN\n", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const auto run = RunScript(folder, c.script);
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.status, c.status);
    // Errors name the script by its path.
    const std::size_t script = run.errors.find("script.scr:");
    // Whatever stands before the script's name is cut off, as the folder differs from run to run.
    // Without a script error the whole stream is compared, so one unexpected line fails the case.
    EXPECT_EQ(script == std::string::npos ? run.errors : run.errors.substr(script), c.errors);
  }
}

}  // namespace
