/*
 * Drives the one shared console through scripts, a simulated terminal and answers pushed by a
 * program, and compares what prompts return with what is printed. A prompt takes pushed answers
 * first, then lines from the current source; a transparent command typed there goes to a hook and
 * the prompt is asked again. Scripts and people differ mainly on errors: a rejected line ends a
 * script's run with exit status 1, while a person gets a message and another try. Because the
 * console outlives each test, hooks and output streams set by hand are put back before the locals
 * they use are gone.
 */
#include "cad/editor/Console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "EditorFixture.h"

namespace cad::editor {
namespace {

using namespace std::string_literals;
using test::ScriptedConsole;

struct Read {
  ReadStatus status;
  std::wstring line;
};

// Each call starts with an empty line, so text from an earlier answer can't satisfy a later check.
Read Ask(const wchar_t* prompt = L"> ") {
  Read r;
  r.status = TheConsole().ReadInput(prompt, r.line);
  return r;
}

TEST(Console, ScriptLinesArriveAsTyped) {
  ScriptedConsole console;
  console.Feed(
      "first\r\n; a comment\n  two blanks around  \n\n;\n\x1b\n *cancel*\nlast without line feed");
  // Lines starting with a semicolon are skipped, but an empty line counts as an answer. A lone
  // Escape character is plain text in a script, and the blank before *cancel* keeps that line from
  // cancelling.
  const std::vector<std::wstring> expected = {L"first",     L"  two blanks around  ", L"", L"\x1b",
                                              L" *cancel*", L"last without line feed"};
  for (const std::wstring& want : expected) {
    const Read r = Ask();
    ASSERT_EQ(r.status, ReadStatus::kLine) << testing::PrintToString(want);
    EXPECT_EQ(r.line, want);
  }
  std::wstring line;
  EXPECT_EQ(TheConsole().ReadCommand(L"Command: ", line), ReadStatus::kEnd);
  EXPECT_EQ(TheConsole().ExitStatus(), 0);
}

TEST(Console, OnlyACarriageReturnBeforeTheLineFeedIsDropped) {
  ScriptedConsole console;
  console.Feed("a\rb\r\r\n");
  const Read r = Ask();
  ASSERT_EQ(r.status, ReadStatus::kLine);
  // Two carriage returns stand before the line feed and one of them survives, as does the one in
  // the middle.
  EXPECT_EQ(r.line, L"a\rb\r");
}

TEST(Console, TranscriptEchoesEachInputAfterItsPrompt) {
  ScriptedConsole console;
  console.Feed("10,20\n\xE6\x96\x87\xE5\xAD\x97\n*cancel*\n");
  Ask(L"Specify point: ");
  Ask(L"Text: ");
  // Without a leading blank the word cancels the prompt, and the transcript shows the console's
  // own *Cancel* in place of the script's spelling.
  EXPECT_EQ(Ask(L"Height: ").status, ReadStatus::kCancel);
  EXPECT_EQ(console.Transcript(),
            "Specify point: 10,20\nText: \xE6\x96\x87\xE5\xAD\x97\nHeight: *Cancel*\n");
}

TEST(Console, DecodesUtf8Lines) {
  ScriptedConsole console;
  console.Feed("\xE6\x96\x87 \xF0\x9F\x98\x80\n");
  const Read r = Ask();
  ASSERT_EQ(r.status, ReadStatus::kLine);
  // The emoji's four bytes arrive as a single wchar_t, not as a surrogate pair.
  EXPECT_EQ(r.line, std::wstring(L"\x6587 \x1F600"));
}

TEST(Console, MalformedLinesEndAScriptWithFileAndLine) {
  static const struct {
    std::string script;
    const char* error;
  } cases[] = {
      {"ok\n\xFF\n"s, "run.scr:2: The line is not valid UTF-8 text.\n"},
      {"ok\n;c\nab\xC0\xAF\n"s, "run.scr:3: The line is not valid UTF-8 text.\n"},
      {"a\0b\n"s, "run.scr:1: The line holds a NUL character.\n"},
      {"\xED\xA0\x80\n"s, "run.scr:1: The line is not valid UTF-8 text.\n"},
      {"\xF4\x90\x80\x80\n"s, "run.scr:1: The line is not valid UTF-8 text.\n"},
      {"\xE6\x96\n"s, "run.scr:1: The line is not valid UTF-8 text.\n"},
  };
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.Feed(c.script, "run.scr");
    ReadStatus status;
    // Good lines before the bad one are still delivered; the loop stops at the first other status,
    // which must be a cancel so that the running command can back out.
    do {
      status = Ask().status;
    } while (status == ReadStatus::kLine);
    EXPECT_EQ(status, ReadStatus::kCancel) << c.error;
    EXPECT_EQ(console.Errors(), c.error);
    EXPECT_TRUE(TheConsole().RunEnded()) << c.error;
    EXPECT_EQ(TheConsole().ExitStatus(), 1) << c.error;
  }
}

TEST(Console, AfterTheRunEndedPromptsCancelAndTheCommandPromptEnds) {
  ScriptedConsole console;
  console.Feed("bad\nnever read\n", "s.scr");
  Read r = Ask();
  ASSERT_EQ(r.status, ReadStatus::kLine);
  // False tells the caller not to ask again: for a script the rejection has ended the run.
  EXPECT_FALSE(TheConsole().Reject(L"Unknown command \"bad\"."));
  EXPECT_EQ(console.Errors(), "s.scr:1: Unknown command \"bad\".\n");
  // Asking twice shows that the cancel is lasting, so a command with several prompts can't pick up
  // the next script line. The end is reported at the command prompt.
  EXPECT_EQ(Ask().status, ReadStatus::kCancel);
  EXPECT_EQ(Ask().status, ReadStatus::kCancel);
  std::wstring line;
  EXPECT_EQ(TheConsole().ReadCommand(L"Command: ", line), ReadStatus::kEnd);
  EXPECT_EQ(TheConsole().ExitStatus(), 1);
  EXPECT_EQ(console.Transcript().find("never read"), std::string::npos);
}

TEST(Console, EndOfScriptInsideAPromptFailsTheRun) {
  ScriptedConsole console;
  console.Feed("LINE\n", "e.scr");
  std::wstring line;
  ASSERT_EQ(TheConsole().ReadCommand(L"Command: ", line), ReadStatus::kLine);
  EXPECT_EQ(Ask(L"Specify first point: ").status, ReadStatus::kCancel);
  EXPECT_EQ(console.Errors(), "e.scr:1: the input ends inside a command\n");
  EXPECT_EQ(TheConsole().ReadCommand(L"Command: ", line), ReadStatus::kEnd);
  EXPECT_EQ(TheConsole().ExitStatus(), 1);
}

TEST(Console, EndOfScriptAtTheCommandPromptIsANormalEnd) {
  ScriptedConsole console;
  console.Feed("");
  std::wstring line;
  EXPECT_EQ(TheConsole().ReadCommand(L"Command: ", line), ReadStatus::kEnd);
  // RunEnded tells of a run stopped by an error, so running out of lines between commands leaves
  // it false.
  EXPECT_FALSE(TheConsole().RunEnded());
  EXPECT_EQ(TheConsole().ExitStatus(), 0);
  EXPECT_EQ(console.Errors(), "");
}

TEST(Console, MarkFailedSetsTheExitStatusButTheRunGoesOn) {
  ScriptedConsole console;
  console.Feed("next\n");
  // Failure and stopping are separate states: the exit status is already 1, yet the next line is
  // still delivered.
  TheConsole().MarkFailed();
  EXPECT_EQ(TheConsole().ExitStatus(), 1);
  EXPECT_EQ(Ask().status, ReadStatus::kLine);
}

TEST(Console, AnInteractiveUserIsAskedAgain) {
  // One call to Ask uses up the first two lines: the malformed one brings a message and a repeated
  // prompt, then 12 is returned. The Escape line serves the next prompt, and after it the stream
  // is at its end.
  std::istringstream typed("\xFF\n12\n\x1b\n");
  std::ostringstream out;
  std::ostringstream err;
  TheConsole().SetOutput(out, err);
  TheConsole().SetSource(MakeStreamSource(typed, "tty", true));
  ASSERT_TRUE(TheConsole().IsInteractive());
  const Read r = Ask(L"Height: ");
  ASSERT_EQ(r.status, ReadStatus::kLine);
  EXPECT_EQ(r.line, L"12");
  EXPECT_TRUE(TheConsole().Reject(L"A number is needed."));
  EXPECT_FALSE(TheConsole().RunEnded());
  // The terminal shows the typing itself: only prompts and messages are printed.
  EXPECT_EQ(out.str(), "Height: The line is not valid UTF-8 text.\nHeight: A number is needed.\n");
  EXPECT_EQ(err.str(), "");
  // Unlike in a script, an Escape on its own line cancels when a person types it.
  EXPECT_EQ(Ask().status, ReadStatus::kCancel) << "the Escape key";
  // Ctrl-D inside a prompt cancels it.
  EXPECT_EQ(Ask().status, ReadStatus::kCancel);
  // Points the shared console back at the standard streams before the local ones are destroyed.
  TheConsole().SetOutput(std::cout, std::cerr);
}

TEST(Console, TransparentCommandsRunInsideAPrompt) {
  ScriptedConsole console;
  console.Feed("'cal\n'nosuch\n5\n", "t.scr");
  std::vector<std::wstring> ran;
  // The hook gets the name without its apostrophe. An empty result means the command was handled;
  // any other result is the message for refusing it.
  TheConsole().SetTransparentHook([&](const std::wstring& name) {
    ran.push_back(name);
    return name == L"cal" ? std::wstring() : L"Unknown command \"" + name + L"\".";
  });
  const Read r = Ask(L"Height: ");
  // The hook refers to the local list, so it must be removed before the test returns.
  TheConsole().SetTransparentHook(nullptr);
  // After 'cal the prompt is repeated, but the refusal of 'nosuch ends the script, so the 5 is
  // never taken as the height.
  EXPECT_EQ(r.status, ReadStatus::kCancel);
  EXPECT_EQ(ran, (std::vector<std::wstring>{L"cal", L"nosuch"}));
  EXPECT_EQ(console.Errors(), "t.scr:2: Unknown command \"nosuch\".\n");
  EXPECT_EQ(console.Transcript(), "Height: 'cal\nHeight: 'nosuch\n");
}

TEST(Console, TheHooksRefusalIsTheMessageAPersonSees) {
  std::istringstream typed("'line\n7\n");
  std::ostringstream out;
  std::ostringstream err;
  TheConsole().SetOutput(out, err);
  TheConsole().SetSource(MakeStreamSource(typed, "tty", true));
  // This hook refuses every name, and its text is printed as it stands. For a person the refusal
  // only brings the prompt back, so 7 still answers it.
  TheConsole().SetTransparentHook(
      [](const std::wstring& name) { return name + L" cannot be used transparently."; });
  const Read r = Ask(L"Height: ");
  TheConsole().SetTransparentHook(nullptr);
  TheConsole().SetOutput(std::cout, std::cerr);
  EXPECT_EQ(r.status, ReadStatus::kLine);
  EXPECT_EQ(r.line, L"7");
  // The 7 is missing because the terminal shows typed text, and nothing goes to the error stream.
  EXPECT_EQ(out.str(), "Height: line cannot be used transparently.\nHeight: ");
  EXPECT_EQ(err.str(), "");
}

TEST(Console, ApostropheIsPlainTextWhereTransparentCommandsAreOff) {
  ScriptedConsole console;
  console.Feed("'quoted\n");
  bool called = false;
  TheConsole().SetTransparentHook([&](const std::wstring&) {
    called = true;
    return std::wstring();
  });
  std::wstring line;
  // The third argument turns transparent commands off for this prompt, so text that begins with an
  // apostrophe reaches the caller whole.
  EXPECT_EQ(TheConsole().ReadInput(L"Text: ", line, false), ReadStatus::kLine);
  TheConsole().SetTransparentHook(nullptr);
  EXPECT_EQ(line, L"'quoted");
  EXPECT_FALSE(called);
}

// What a module prints around a host message, and the transcript that must result: the
// module's bytes kept as they are, a break added only where it left none.
TEST(Console, PromptsAndHostMessagesStartOnANewLine) {
  // In the second row the echoed X has already ended its line, so the module's leading break
  // leaves an empty one. Its text leaves the line open, so the console adds a break before note.
  // The third row ends its own line and gets none, which makes both transcripts equal.
  static const struct {
    const wchar_t* printed;
    const char* transcript;
  } cases[] = {
      {L"", "Command: X\nnote\nCommand: \n"},
      {L"\ndone.", "Command: X\n\ndone.\nnote\n\ndone.\nCommand: \n"},
      {L"\ndone.\n", "Command: X\n\ndone.\nnote\n\ndone.\nCommand: \n"},
      {L"a\n\n", "Command: X\na\n\nnote\na\n\nCommand: \n"},
      {L"\x5378\x8F7D",
       "Command: X\n\xE5\x8D\xB8\xE8\xBD\xBD\nnote\n\xE5\x8D\xB8\xE8\xBD\xBD\nCommand: \n"},
  };
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.Feed("X\n");
    std::wstring line;
    ASSERT_EQ(TheConsole().ReadCommand(L"Command: ", line), ReadStatus::kLine);
    TheConsole().Print(c.printed);
    TheConsole().PrintLine(L"note");
    TheConsole().Print(c.printed);
    // The prompt is printed before the input turns out to be at its end, and its line is then
    // closed, hence the last break in each transcript.
    EXPECT_EQ(TheConsole().ReadCommand(L"Command: ", line), ReadStatus::kEnd);
    EXPECT_EQ(console.Transcript(), c.transcript)
        << testing::PrintToString(std::wstring(c.printed));
  }
}

TEST(Console, EndLineBreaksOnlyAnOpenLine) {
  ScriptedConsole console;
  console.Feed("");
  // Nothing has been printed yet, so this must write nothing.
  TheConsole().EndLine();
  EXPECT_TRUE(TheConsole().AtLineStart());
  TheConsole().Print(L"\nbye");
  EXPECT_FALSE(TheConsole().AtLineStart());
  TheConsole().EndLine();
  // The first call closed the line after bye; the second finds it closed and adds no empty line.
  TheConsole().EndLine();
  EXPECT_TRUE(TheConsole().AtLineStart());
  EXPECT_EQ(console.Transcript(), "\nbye\n");
}

TEST(Console, AnInteractiveRejectionStartsItsOwnLine) {
  std::istringstream typed("x\n");
  std::ostringstream out;
  std::ostringstream err;
  TheConsole().SetOutput(out, err);
  TheConsole().SetSource(MakeStreamSource(typed, "tty", true));
  Ask(L"Point: ");
  // The person's Enter has already moved the terminal to a new line, so the console counts the
  // line as fresh after the answer. Only this unfinished text makes the rejection add a break.
  TheConsole().Print(L"partial");
  EXPECT_TRUE(TheConsole().Reject(L"A point is needed."));
  TheConsole().SetOutput(std::cout, std::cerr);
  EXPECT_EQ(out.str(), "Point: partial\nA point is needed.\n");
}

// Answers pushed by a program, then the script's lines; the transcript echoes both.
TEST(Console, PushedAnswersComeFirstAndAreEchoedAsTyped) {
  ScriptedConsole console;
  console.Feed("from script\n", "p.scr");
  TheConsole().PushInput({L"b", L""});
  // A later batch goes in front of what is still waiting, while each batch keeps its own order.
  // Pushing b and an empty answer, then a, is therefore read as a, b, empty.
  TheConsole().PushInput({L"a"});
  EXPECT_EQ(TheConsole().PendingInput(), 3u);
  const std::vector<std::wstring> expected = {L"a", L"b", L"", L"from script"};
  for (const std::wstring& want : expected) {
    const Read r = Ask(L"> ");
    ASSERT_EQ(r.status, ReadStatus::kLine) << testing::PrintToString(want);
    EXPECT_EQ(r.line, want);
  }
  // The empty answer is echoed too, as a prompt with nothing after it, and the script's own line
  // follows once the pushed ones are used up.
  EXPECT_EQ(console.Transcript(), "> a\n> b\n> \n> from script\n");
}

TEST(Console, PushedAnswersAreTakenLiterallyAndAreNoScriptLines) {
  ScriptedConsole console;
  console.Feed("first\nsecond\n", "p.scr");
  ASSERT_EQ(Ask().line, L"first");
  // A leading semicolon and *cancel* have a meaning only in script lines; as pushed answers both
  // come back as ordinary text.
  TheConsole().PushInput({L";not a comment", L"*cancel*", L"bad"});
  EXPECT_EQ(Ask().line, L";not a comment");
  const Read cancel = Ask();
  EXPECT_EQ(cancel.status, ReadStatus::kLine);
  EXPECT_EQ(cancel.line, L"*cancel*");
  EXPECT_EQ(Ask().line, L"bad");
  // The error names the script's line read last, not a count that includes the answers.
  EXPECT_FALSE(TheConsole().Reject(L"A number is needed."));
  EXPECT_EQ(console.Errors(), "p.scr:1: A number is needed.\n");
}

TEST(Console, PushedAnswersReachAPersonsPromptsAndShowOnTheTerminal) {
  std::istringstream typed("typed\n");
  std::ostringstream out;
  std::ostringstream err;
  TheConsole().SetOutput(out, err);
  TheConsole().SetSource(MakeStreamSource(typed, "tty", true));
  // Nobody types this answer, so the terminal can't show it and the console has to print it. The
  // second answer is typed and therefore not printed.
  TheConsole().PushInput({L"1,2"});
  const Read first = Ask(L"Point: ");
  const Read second = Ask(L"Height: ");
  TheConsole().SetOutput(std::cout, std::cerr);
  EXPECT_EQ(first.line, L"1,2");
  EXPECT_EQ(second.line, L"typed");
  EXPECT_EQ(out.str(), "Point: 1,2\nHeight: ");
}

TEST(Console, PushedAnswersCanRunTransparentCommands) {
  ScriptedConsole console;
  console.Feed("");
  std::vector<std::wstring> ran;
  TheConsole().SetTransparentHook([&](const std::wstring& name) {
    ran.push_back(name);
    return std::wstring();
  });
  // An apostrophe keeps its meaning in pushed answers: 'cal goes to the hook, the prompt is
  // printed again and 5 answers it.
  TheConsole().PushInput({L"'cal", L"5"});
  const Read r = Ask(L"Height: ");
  TheConsole().SetTransparentHook(nullptr);
  EXPECT_EQ(r.line, L"5");
  EXPECT_EQ(ran, std::vector<std::wstring>{L"cal"});
  EXPECT_EQ(console.Transcript(), "Height: 'cal\nHeight: 5\n");
}

TEST(Console, DroppingAnswersKeepsThoseFurtherBack) {
  // The number to keep is counted from the back of the queue. With 1, the count before the inner
  // batch was pushed, both inner answers go and outer stays; asking to keep 5 of 3 drops nothing.
  static const struct {
    std::size_t keep;
    std::size_t dropped;
    std::vector<std::wstring> left;
  } cases[] = {
      {0, 3, {}},
      {1, 2, {L"outer"}},
      {3, 0, {L"inner1", L"inner2", L"outer"}},
      {5, 0, {L"inner1", L"inner2", L"outer"}},
  };
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.Feed("");
    TheConsole().PushInput({L"outer"});
    TheConsole().PushInput({L"inner1", L"inner2"});
    EXPECT_EQ(TheConsole().DropInput(c.keep), c.dropped) << c.keep;
    std::vector<std::wstring> left;
    while (TheConsole().PendingInput() > 0) left.push_back(Ask().line);
    EXPECT_EQ(left, c.left) << c.keep;
  }
}

TEST(Console, ANewSourceDropsPendingAnswers) {
  ScriptedConsole console;
  console.Feed("");
  TheConsole().PushInput({L"stale"});
  // Pending answers belong to the source they were pushed over, so setting another one must clear
  // them or stale would answer its first prompt.
  console.Feed("fresh\n");
  EXPECT_EQ(TheConsole().PendingInput(), 0u);
  EXPECT_EQ(Ask().line, L"fresh");
}

TEST(Console, AfterTheRunEndedPushedAnswersAreNotRead) {
  ScriptedConsole console;
  console.Feed("x\n", "e.scr");
  Ask();
  EXPECT_FALSE(TheConsole().Reject(L"bad"));
  // Pushing doesn't revive a run that has ended: the prompt cancels without looking at the queue,
  // and the answer isn't echoed.
  TheConsole().PushInput({L"never"});
  EXPECT_EQ(Ask().status, ReadStatus::kCancel);
  EXPECT_EQ(console.Transcript().find("never"), std::string::npos);
}

TEST(Console, ScriptFilesThatCannotBeReadAreReported) {
  std::string error;
  // A null source signals the failure, and the message names the path so that the user can tell
  // which script was meant.
  EXPECT_EQ(OpenScriptFile("no/such/dir/x.scr", &error), nullptr);
  EXPECT_NE(error.find("no/such/dir/x.scr"), std::string::npos);
}

TEST(Console, AFolderIsNoScript) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  std::string error;
  EXPECT_EQ(OpenScriptFile(folder.string(), &error), nullptr);
  EXPECT_EQ(error, "cannot read the script " + folder.string() + ": it is a folder");
  // Appending an empty path adds a trailing separator, a spelling that must still be recognised as
  // a folder.
  const std::filesystem::path slash = folder / "";
  EXPECT_EQ(OpenScriptFile(slash.string(), &error), nullptr);
  EXPECT_NE(error.find("it is a folder"), std::string::npos);
}

}  // namespace
}  // namespace cad::editor
