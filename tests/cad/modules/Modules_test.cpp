// Loading modules into the tallymere program: the checks on load, the application
// messages, unloading and what it leaves behind, the open-object check after commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cad/commands/CommandStack.h"
#include "cad/modules/ModuleLoader.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

using tallymere_test::BinFolder;
using tallymere_test::Count;
using tallymere_test::ErrorsAre;
using tallymere_test::InOrder;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;

std::string ModulePath(const std::string& variant) {
  return (BinFolder() / (variant + ".arx")).string();
}

std::string Load(const std::string& variant) { return "ARX\nLoad\n" + ModulePath(variant) + "\n"; }

std::string Unload(const std::string& name) { return "ARX\nUnload\n" + name + "\n"; }

// Where text first occurs, or npos.
std::size_t At(const std::string& output, const std::string& text) { return output.find(text); }

TEST(Modules, LoadRunUnload) {
  ScratchFolder folder;
  const auto run = RunScript(folder, Load("test_good") + "GOOD_HELLO\nARX\n?\n" +
                                         Unload("test_good") + "ARX\n?\nGOOD_HELLO\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 1);  // the last line names a command that is gone
  EXPECT_NE(run.errors.find("script.scr:12: Unknown command \"GOOD_HELLO\""), std::string::npos);
  EXPECT_EQ(Count(run.output, "GOOD initialised\n"), 1);
  EXPECT_EQ(Count(run.output, "GOOD drawing loaded Drawing1.dxf\n"), 1);
  EXPECT_EQ(Count(run.output, "GOOD hello\n"), 1);
  EXPECT_NE(At(run.output, "  test_good.arx  " + ModulePath("test_good")), std::string::npos);
  // Unloading sends the message, then closes the library, which destroys its statics.
  EXPECT_TRUE(InOrder(run.output,
                      {"GOOD unloading\n", "GOOD statics destroyed\n", "No modules are loaded."}));
  EXPECT_EQ(Count(run.output, "GOOD statics destroyed"), 1);
}

// Three spellings name the same module: the bare name, the file name in another case and the full
// path. Each gets a fresh run, since the module is gone once it has been unloaded.
TEST(Modules, UnloadTakesTheFileNameWithOrWithoutExtensionOrThePath) {
  for (const std::string& name :
       {std::string("test_good"), std::string("TEST_GOOD.ARX"), ModulePath("test_good")}) {
    ScratchFolder folder;
    const auto run = RunScript(folder, Load("test_good") + Unload(name));
    SCOPED_TRACE(name + "\n" + Shown(run));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Count(run.output, "GOOD unloading"), 1);
  }
}

// Each case fails at a different check: no entry point, an API version below the one needed, a
// refusal during initialisation, no such file, and a file that is not a library. After each one
// the module list must be empty and, where the module has a command, that command must be unknown.
TEST(Modules, RefusedModulesLeaveNothingLoaded) {
  struct Case {
    std::string path;
    std::string message;
    std::string command;  // a command the module registers, absent afterwards ("" for none)
  };
  ScratchFolder folder;
  // For this file only the start of the message is compared, up to the colon after its path.
  const std::string notLibrary = folder.Write("plain.arx", "not a library\n").string();
  const Case cases[] = {
      {ModulePath("test_noentry"), "it does not export acrxEntryPoint.", "NOENTRY_HELLO"},
      {ModulePath("test_oldapi"), "its API version is 0x100000; this host needs 0x110000.",
       "OLDAPI_HELLO"},
      {ModulePath("test_refuse"), "it refused to initialise.", "REFUSE_HELLO"},
      {(folder.Path() / "absent.arx").string(), "no such module file", ""},
      {notLibrary, "Cannot load \"" + notLibrary + "\": ", ""},
  };
  for (const Case& test : cases) {
    // Every case runs in a folder of its own; the outer folder only holds the paths the cases
    // point at.
    ScratchFolder runFolder;
    std::string script = "ARX\nLoad\n" + test.path + "\nARX\n?\n";
    if (!test.command.empty()) script += test.command + "\n";
    const auto run = RunScript(runFolder, script);
    SCOPED_TRACE(test.path + "\n" + Shown(run));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(At(run.output, "Error: Cannot load"), std::string::npos);
    EXPECT_NE(At(run.output, test.message), std::string::npos);
    EXPECT_NE(At(run.output, "No modules are loaded."), std::string::npos);
    if (!test.command.empty()) {
      EXPECT_NE(run.errors.find("Unknown command \"" + test.command + "\""), std::string::npos);
    }
  }
}

// This module registers its commands and then refuses, so the host has to clean up after it: the
// 12 commands are removed and the library is closed, which destroys its statics. It gets no unload
// message, because it never finished loading.
TEST(Modules, ARefusingModuleIsClosedAgain) {
  ScratchFolder folder;
  const auto run = RunScript(folder, Load("test_refuse"));
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(Count(run.output, "REFUSE initialised"), 1);
  EXPECT_NE(At(run.output, "\"test_refuse.arx\" left 12 commands registered; removed."),
            std::string::npos);
  EXPECT_EQ(Count(run.output, "REFUSE statics destroyed"), 1);
  EXPECT_EQ(Count(run.output, "REFUSE unloading"), 0);
}

// A lock stops only the unload the user asks for. The command still works after the refusal, and
// at the end of the program the module gets its unload message and is closed like any other.
TEST(Modules, ALockedModuleStaysUntilTheProgramEnds) {
  ScratchFolder folder;
  const auto run =
      RunScript(folder, Load("test_locked") + Unload("test_locked") + "LOCKED_HELLO\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      InOrder(run.output, {"Error: \"test_locked.arx\" is locked and cannot be unloaded.",
                           "LOCKED hello\n", "LOCKED unloading\n", "LOCKED statics destroyed\n"}));
}

// This module does not take its commands back when it is unloaded. The host must remove them
// before they can be typed again, since they would call into a library that has been closed.
TEST(Modules, CommandsAModuleLeavesBehindAreRemovedWithIt) {
  ScratchFolder folder;
  const auto run =
      RunScript(folder, Load("test_keeper") + Unload("test_keeper") + "KEEPER_HELLO\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_NE(At(run.output, "\"test_keeper.arx\" left 12 commands registered; removed."),
            std::string::npos);
  EXPECT_EQ(Count(run.output, "KEEPER statics destroyed"), 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("Unknown command \"KEEPER_HELLO\""), std::string::npos);
}

// The cases cover a second load of the same module, an unload with nothing loaded, a name that is
// only part of the loaded one (good for test_good), and an answer of 5000 characters where 4095 is
// the longest allowed.
TEST(Modules, LoadErrorsAfterTheModuleIsIn) {
  struct Case {
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {Load("test_good") + Load("test_good"), "Error: \"test_good.arx\" is already loaded."},
      {Unload("test_good"), "Error: No module named \"test_good\" is loaded."},
      {Load("test_good") + Unload("good"), "Error: No module named \"good\" is loaded."},
      {"ARX\nLoad\n" + std::string(5000, 'x') + "\n",
       "Error: The answer is longer than 4095 characters."},
  };
  for (const Case& test : cases) {
    ScratchFolder folder;
    const auto run = RunScript(folder, test.script);
    SCOPED_TRACE(test.script + "\n" + Shown(run));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(At(run.output, test.message), std::string::npos);
  }
}

// The loaded message comes when a drawing becomes current, not only when it is new. NEW announces
// Drawing2, SWITCH announces Drawing1 again, and CLOSE unloads Drawing1 and then announces
// Drawing2, which takes its place.
TEST(Modules, DrawingMessagesFollowTheDocuments) {
  ScratchFolder folder;
  const auto run = RunScript(folder, Load("test_good") + "NEW\nSWITCH\n1\nCLOSE\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 0);
  const char* expected[] = {
      "GOOD initialised\n",
      "GOOD drawing loaded Drawing1.dxf\n",
      "GOOD drawing loaded Drawing2.dxf\n",
      "GOOD drawing loaded Drawing1.dxf\n",
      "GOOD drawing unloaded Drawing1.dxf\n",
      "GOOD drawing loaded Drawing2.dxf\n",
      // At the end the drawings close first, then the modules go.
      "GOOD drawing unloaded Drawing2.dxf\n",
      "GOOD unloading\n",
      "GOOD statics destroyed\n",
  };
  // Each search starts past the previous find. The line for Drawing1 is expected twice, and a
  // search from the beginning would accept the first one for both.
  std::size_t from = 0;
  for (const char* text : expected) {
    const std::size_t found = run.output.find(text, from);
    ASSERT_NE(found, std::string::npos) << "missing after " << from << ": " << text;
    from = found + 1;
  }
}

// GOOD_LEAK ends with a block table record still open for read. The host notices when the command
// ends, before the next prompt, and the report makes the run's exit status 1.
TEST(Modules, ObjectsLeftOpenAreReportedAfterTheCommand) {
  ScratchFolder folder;
  const auto run = RunScript(folder, Load("test_good") + "GOOD_LEAK\nDOCS\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      InOrder(run.output, {"GOOD opened the current space\n",
                           "Error: GOOD_LEAK left AcDbBlockTableRecord ", "Command: DOCS"}));
  EXPECT_NE(At(run.output, " open for read.\n"), std::string::npos);
  // Reported once: the next command did not open it.
  EXPECT_EQ(Count(run.output, "left AcDbBlockTableRecord"), 1);
}

TEST(Modules, TransparentModuleCommandRunsInsideAPrompt) {
  ScratchFolder folder;
  // SWITCH is waiting for a number when the transparent command is typed. The 1 after it must
  // still reach SWITCH, and DOCS then shows by its star that drawing 1 became current.
  const auto run = RunScript(folder, Load("test_good") + "NEW\nSWITCH\n'GOOD_HELLO\n1\nDOCS\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 0);
  const std::size_t hello = At(run.output, "GOOD hello\n");
  ASSERT_NE(hello, std::string::npos);
  // The prompt is asked again after it, and takes the number.
  EXPECT_NE(run.output.find("Drawing number to make current (1-2) <2>: 1\n", hello),
            std::string::npos);
  EXPECT_NE(At(run.output, "* 1  Drawing1.dxf"), std::string::npos);
}

// The inner command's output has to come before the module's line, which shows that acedCommand
// returns only after the command has run.
TEST(Modules, ACommandRunsAnotherThroughAcedCommand) {
  ScratchFolder folder;
  const auto run = RunScript(folder, Load("test_good") + "GOOD_DOCS\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(InOrder(run.output, {"Open drawings", "GOOD acedCommand answered 5100\n"}));
}

// Each script goes on with another command after the trouble, except for the paper-space case,
// where the refusal itself is checked. Errors from running commands are expected in standard
// output, and a command refused at the prompt in standard error.
TEST(Modules, CommandsThatCannotOrMustNotRunEndCleanly) {
  struct Case {
    const char* name;
    std::string lines;  // after loading test_good
    int status;
    std::string output;  // expected in standard output
    std::string errors;  // expected in standard error ("" for none)
  };
  // In the first case ARX was started by the module's own command, so closing the library would
  // remove code that is still running. The refused unload still answers 5100, while the calls in
  // GOOD_BADCALLS that could not run answer -5001 and leave the exit status at 0.
  const Case cases[] = {
      {"a module cannot unload itself from its own command",
       "GOOD_ARX\nUnload\ntest_good\nGOOD_HELLO\n", 1,
       "Error: \"test_good.arx\" cannot be unloaded while one of its commands is running.\n"
       "GOOD ARX answered 5100\nCommand: GOOD_HELLO\nGOOD hello\n",
       ""},
      {"endless nesting stops", "GOOD_RECURSE\nDOCS\n", 1,
       "Error: Commands are nested too deeply; GOOD_RECURSE does not run.\nCommand: DOCS", ""},
      {"an exception ends only the command", "GOOD_THROW\nDOCS\n", 1,
       "Error: GOOD_THROW stopped: thrown by GOOD\nCommand: DOCS", ""},
      {"acedCommand refuses what it cannot run", "GOOD_BADCALLS\nDOCS\n", 0,
       "Unknown command \"NO_SUCH_COMMAND\".\nGOOD calls answered -5001 -5001 -5001 "
       "-5001\nCommand: DOCS",
       ""},
      {"a paper-space command in model space", "GOOD_PAPER\nDOCS\n", 1, "Command: GOOD_PAPER\n",
       "script.scr:4: GOOD_PAPER cannot be used while TILEMODE is 1."},
  };
  for (const Case& test : cases) {
    ScratchFolder folder;
    const auto run = RunScript(folder, Load("test_good") + test.lines);
    SCOPED_TRACE(std::string(test.name) + "\n" + Shown(run));
    EXPECT_EQ(run.status, test.status);
    EXPECT_NE(At(run.output, test.output), std::string::npos);
    EXPECT_TRUE(ErrorsAre(run, test.errors));
    // Even after an exception or runaway nesting the module is closed at the end, and only once.
    EXPECT_EQ(Count(run.output, "GOOD statics destroyed"), 1);
  }
}

// GOOD_FEED asks which call to make and then runs a command through acedCommand with a list of
// answers. The command's prompts use up that list first; once it is empty, they read on from the
// script.
TEST(Modules, AcedCommandAnswersTheCommandsPromptsFirst) {
  struct Case {
    const char* call;   // which of GOOD_FEED's calls (after NEW, so two drawings are open)
    std::string after;  // script lines after it
    int status;
    std::string output;  // expected in standard output, from the call's prompt on
    std::string errors;  // expected in standard error ("" for none)
  };
  // What the script says at its end of the drawing the command changed.
  const std::string kUnsaved = "tallymere: the script ended with unsaved changes to Drawing2.dxf\n";
  // In the partly case 1,2 is fed by the call, while 8,9 and the empty line come from the script.
  // In the leftover case DOCS asks nothing, so both its answers are dropped with a note. In the
  // nested case the inner call has its own list and the outer one keeps a spare answer, reported
  // when the inner GOOD_FEED ends. Bad argument lists answer -5001 before any prompt of the
  // command appears. Only the first three cases draw something, so only they expect the unsaved
  // note, which leaves the exit status at 0.
  const Case cases[] = {
      {"text", "LIST\nALL\n\n", 0,
       "Specify start point of text or [Justify]: 1,2\nSpecify height <2.5000>: 3.5\n"
       "Specify rotation angle of text <0>: 90\nEnter text: fed\nEnter text: \nGOOD fed text "
       "answered 5100\n",
       kUnsaved},
      {"line", "", 0,
       "Specify first point: 0,0,5\nSpecify next point or [Undo]: 3,4\nSpecify next point or "
       "[Undo]: \n"
       "GOOD fed line answered 5100\n",
       kUnsaved},
      {"partly", "8,9\n\n", 0,
       "Specify first point: 1,2\nSpecify next point or [Undo]: 8,9\nSpecify next point or [Undo]: "
       "\n"
       "GOOD fed partly answered 5100\n",
       kUnsaved},
      {"switch", "DOCS\n", 0,
       "<2>: 1\nGOOD drawing loaded Drawing1.dxf\nGOOD fed switch answered 5100\n", ""},
      {"leftover", "", 0,
       "* 2  Drawing2.dxf\n2 answers to DOCS left over when it ended; dropped.\nGOOD fed leftover "
       "answered 5100\n",
       ""},
      {"nested", "", 0,
       "Which call: switch\nDrawing number to make current (1-2) <2>: 1\nGOOD drawing loaded "
       "Drawing1.dxf\n"
       "GOOD fed switch answered 5100\n1 answer to GOOD_FEED left over when it ended; dropped.\n"
       "GOOD fed nested answered 5100\n",
       ""},
      {"transparent", "", 0,
       "<2>: 'GOOD_HELLO\nGOOD hello\nDrawing number to make current (1-2) <2>: 1\n", ""},
      // A refused answer names the script line that started the command.
      {"wrong", "DOCS\n", 1, "<2>: x\nGOOD fed wrong answered -5002\n",
       "script.scr:6: A whole number from -32768 to 32767 is needed."},
      {"badtype", "", 0, "Which call: badtype\nGOOD fed badtype answered -5001\n", ""},
      {"nulltext", "", 0, "Which call: nulltext\nGOOD fed nulltext answered -5001\n", ""},
      {"nan", "", 0, "Which call: nan\nGOOD fed nan answered -5001\n", ""},
      {"nullpoint", "", 0, "Which call: nullpoint\nGOOD fed nullpoint answered -5001\n", ""},
  };
  for (const Case& test : cases) {
    ScratchFolder folder;
    const auto run =
        RunScript(folder, Load("test_good") + "NEW\nGOOD_FEED\n" + test.call + "\n" + test.after);
    SCOPED_TRACE(std::string(test.call) + "\n" + Shown(run));
    EXPECT_EQ(run.status, test.status);
    EXPECT_NE(At(run.output, test.output), std::string::npos);
    EXPECT_TRUE(ErrorsAre(run, test.errors));
  }
}

// The cases above compare the echoed prompts; this one lists the text entity itself, to show that
// the fed point, height 3.5, rotation 90 and string arrived as values. No NEW is run, so the text
// is made in the first drawing.
TEST(Modules, AnsweredTextIsTheTextMade) {
  ScratchFolder folder;
  const auto run = RunScript(folder, Load("test_good") + "GOOD_FEED\ntext\nLIST\nALL\n\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(At(run.output, "  Text: \"fed\"\n"), std::string::npos);
  EXPECT_NE(At(run.output, "  Position: X=1.0000  Y=2.0000  Z=0.0000\n"), std::string::npos);
  EXPECT_NE(At(run.output, "  Height: 3.5000  Rotation: 90  "), std::string::npos);
}

TEST(Modules, TransparentCommandsRefusedAtAPromptSayWhy) {
  struct Case {
    const char* typed;  // at SWITCH's prompt
    std::string error;
  };
  const Case cases[] = {
      {"'NEW", "script.scr:6: NEW cannot be used transparently."},
      {"'GOOD_LEAK", "script.scr:6: GOOD_LEAK cannot be used transparently."},
      {"'NOSUCH", "script.scr:6: Unknown command \"NOSUCH\"."},
      {"'GOOD_ASK\n'GOOD_HELLO",
       "script.scr:7: A transparent command is running already; GOOD_HELLO cannot start inside "
       "it."},
      {"'GOOD_ASK\n'DOCS",
       "script.scr:7: A transparent command is running already; DOCS cannot start inside it."},
  };
  for (const Case& test : cases) {
    ScratchFolder folder;
    const auto run = RunScript(folder, Load("test_good") + "NEW\nSWITCH\n" + test.typed + "\n1\n");
    SCOPED_TRACE(std::string(test.typed) + "\n" + Shown(run));
    EXPECT_EQ(run.status, 1);
    // The one error: the script's path, then that line.
    EXPECT_TRUE(run.errors.ends_with("/" + test.error + "\n"));
    // A single line break in the errors means a single message, so the refusal must not cause
    // further ones.
    EXPECT_EQ(Count(run.errors, "\n"), 1);
    // Covers the case where GOOD_HELLO is refused: it must not have run in spite of the error.
    EXPECT_EQ(At(run.output, "GOOD hello"), std::string::npos);
  }
}

// The 42 goes to GOOD_ASK's own prompt and the 1 to SWITCH, which asks its question again once the
// transparent command has ended.
TEST(Modules, ATransparentCommandsOwnPromptsWorkInsideAnother) {
  ScratchFolder folder;
  const auto run = RunScript(folder, Load("test_good") + "NEW\nSWITCH\n'GOOD_ASK\n42\n1\n");
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(At(run.output,
               "<2>: 'GOOD_ASK\nGOOD number: 42\nGOOD got 42\nDrawing number to make current (1-2) "
               "<2>: 1\n"),
            std::string::npos);
}

// A module's output that ends without a line break: the host's next prompt or message
// starts a new line; the module's own bytes stay as they are.
TEST(Modules, HostLinesNeverRunOnAfterAModulesOutput) {
  struct Case {
    const char* name;
    std::string lines;  // after loading test_good
    std::string output;
    bool atEnd;  // the output must end with it
  };
  // GOOD_PARTING prints a line break and then text with none after it, and from then on the module
  // also says goodbye that way on unloading. The empty line in the expected output is therefore
  // the module's own, and the break after its text is the one the host adds.
  const Case cases[] = {
      {"the command prompt", "GOOD_PARTING\nDOCS\n",
       "Command: GOOD_PARTING\n\nGOOD parting\nCommand: DOCS\n", false},
      {"an error", "GOOD_PARTING\nGOOD_LEAK\n", "\nGOOD parting\nCommand: GOOD_LEAK\n", false},
      {"a host message after unloading", "GOOD_PARTING\n" + Unload("test_good"),
       "GOOD unloading\n\nGOOD bye\nUnloaded test_good.\n", false},
      {"the end of the transcript", "GOOD_PARTING\n", "GOOD unloading\n\nGOOD bye\n", true},
  };
  for (const Case& test : cases) {
    ScratchFolder folder;
    const auto run = RunScript(folder, Load("test_good") + test.lines);
    SCOPED_TRACE(std::string(test.name) + "\n" + Shown(run));
    const std::size_t found = At(run.output, test.output);
    ASSERT_NE(found, std::string::npos);
    if (test.atEnd) {
      // The match must reach the last byte, so the closing line break is there and nothing comes
      // after it.
      EXPECT_EQ(found + test.output.size(), run.output.size());
    }
    // Three breaks in a row would mean that the host added one although the output already stood
    // at the start of a line.
    EXPECT_EQ(Count(run.output, "\n\n\n"), 0);
  }
}

// The command typed at the prompt counts as the first level. Sixteen run, each printing its line
// once, and the next one is refused with the nesting error checked earlier.
TEST(Modules, NestingStopsAtSixteenCommands) {
  ScratchFolder folder;
  const auto run = RunScript(folder, Load("test_good") + "GOOD_RECURSE\n");
  EXPECT_EQ(Count(run.output, "GOOD recursing\n"), 16) << run.output;
}

// The module looks itself up in the registry given on the command line. A registry without its
// entry and no registry at all lead to the same answer, and neither is an error: the exit status
// stays 0.
TEST(Modules, ApplicationInfoComesFromTheRegistryFile) {
  struct Case {
    std::string registry;  // "" for no --registry
    std::string expected;
  };
  const Case cases[] = {
      {"[good]\nDESCRIPTION=Good test module cc\n", "GOOD registered as \"Good test module cc\"\n"},
      {"[Other]\nDESCRIPTION=x\n", "GOOD not registered\n"},
      {"", "GOOD not registered\n"},
  };
  for (const Case& test : cases) {
    ScratchFolder folder;
    // The default module is left out, so the only one in the run is the one the script loads.
    std::vector<std::string> arguments = {"--no-module"};
    if (!test.registry.empty()) {
      arguments.push_back("--registry");
      arguments.push_back(folder.Write("apps.ini", test.registry).string());
    }
    const auto run = RunScript(folder, Load("test_good") + "GOOD_APPINFO\n", arguments);
    SCOPED_TRACE(test.registry + "\n" + Shown(run));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(At(run.output, test.expected), std::string::npos);
  }
}

// NAME is no key, since the name comes from the heading. The file is read before the first prompt,
// so the program stops with status 2 and DOCS never runs.
TEST(Modules, ABadRegistryFileStopsTheProgram) {
  ScratchFolder folder;
  const std::string registry = folder.Write("apps.ini", "[good]\nNAME=x\n").string();
  const auto run = RunScript(folder, "DOCS\n", {"--no-module", "--registry", registry});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find(registry + ":2: unknown key"), std::string::npos) << run.errors;
  EXPECT_EQ(At(run.output, "Command:"), std::string::npos) << run.output;
}

TEST(Modules, TheModuleOptionLoadsAtStart) {
  ScratchFolder folder;
  const auto good = RunScript(folder, "GOOD_HELLO\n", {"--module", ModulePath("test_good")});
  EXPECT_EQ(good.status, 0) << good.errors;
  EXPECT_NE(At(good.output, "GOOD hello\n"), std::string::npos) << good.output;

  // A missing module is milder than a bad registry: the error is reported and the status becomes
  // 1, but the program still starts and runs DOCS.
  const auto missing =
      RunScript(folder, "DOCS\n", {"--module", (folder.Path() / "none.arx").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.errors.find("no such module file"), std::string::npos) << missing.errors;
  EXPECT_NE(At(missing.output, "Open drawings"), std::string::npos) << missing.output;
}

TEST(Modules, TheDefaultModuleIsNeverTakenFromTheWorkingFolder) {
  ScratchFolder folder;
  // The decoy is test_good under the file name of the default module; it prints a line when it is
  // initialised, so loading it by mistake would show in the output.
  std::filesystem::copy_file(ModulePath("test_good"), folder.Path() / "Tallymere v80.arx");
  // The argument list is empty on purpose: with --no-module the default would not be looked for
  // and the test would prove nothing.
  const auto run = RunScript(folder, "DOCS\n", {});
  EXPECT_EQ(At(run.output, "GOOD initialised"), std::string::npos) << run.output;
}

// Runs in the test process rather than through a script, comparing the global pointers with what
// the system registry returns under the same names. The two must be the same objects, whichever
// way a module asks for them.
TEST(Modules, TheHostServicesAreThoseModulesReach) {
  EXPECT_EQ(AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK)), acedRegCmds);
  EXPECT_EQ(acedRegCmds, &cad::commands::Commands());
  EXPECT_EQ(acrxSysRegistry()->at(L"NO_SUCH_SERVICE"), nullptr);
  // The linker exists only as long as a ModuleLoader does: the constructor sets this pointer and
  // the destructor clears it, as the last line checks.
  EXPECT_EQ(acrxDynamicLinker, nullptr);
  {
    cad::modules::ModuleLoader loader;
    EXPECT_EQ(acrxDynamicLinker, &loader);
    // The loader is cast to its base first, since the registry deals in base pointers and the
    // address of a base part can differ from that of the whole object.
    EXPECT_EQ(acrxSysRegistry()->at(ACRX_DYNAMIC_LINKER), static_cast<AcRxDynamicLinker*>(&loader));
    // The address of a local variable serves as an id that belongs to no module. Unlocking it
    // fails, and an unknown id is reported as locked.
    int notAnId = 0;
    EXPECT_FALSE(acrxDynamicLinker->unlockApplication(&notAnId));
    EXPECT_TRUE(acrxDynamicLinker->isApplicationLocked(&notAnId));
  }
  EXPECT_EQ(acrxDynamicLinker, nullptr);
}

}  // namespace
