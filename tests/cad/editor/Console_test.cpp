#include "cad/editor/Console.h"

#include <gtest/gtest.h>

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

Read Ask(const wchar_t* prompt = L"> ") {
  Read r;
  r.status = TheConsole().ReadInput(prompt, r.line);
  return r;
}

TEST(Console, ScriptLinesArriveAsTyped) {
  ScriptedConsole console;
  console.Feed(
      "first\r\n; a comment\n  two blanks around  \n\n;\n\x1b\n *cancel*\nlast without line feed");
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
  EXPECT_EQ(r.line, L"a\rb\r");
}

TEST(Console, TranscriptEchoesEachInputAfterItsPrompt) {
  ScriptedConsole console;
  console.Feed("10,20\n\xE6\x96\x87\xE5\xAD\x97\n*cancel*\n");
  Ask(L"Specify point: ");
  Ask(L"Text: ");
  EXPECT_EQ(Ask(L"Height: ").status, ReadStatus::kCancel);
  EXPECT_EQ(console.Transcript(),
            "Specify point: 10,20\nText: \xE6\x96\x87\xE5\xAD\x97\nHeight: *Cancel*\n");
}

TEST(Console, DecodesUtf8Lines) {
  ScriptedConsole console;
  console.Feed("\xE6\x96\x87 \xF0\x9F\x98\x80\n");
  const Read r = Ask();
  ASSERT_EQ(r.status, ReadStatus::kLine);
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
  EXPECT_FALSE(TheConsole().Reject(L"Unknown command \"bad\"."));
  EXPECT_EQ(console.Errors(), "s.scr:1: Unknown command \"bad\".\n");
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
  EXPECT_FALSE(TheConsole().RunEnded());
  EXPECT_EQ(TheConsole().ExitStatus(), 0);
  EXPECT_EQ(console.Errors(), "");
}

TEST(Console, MarkFailedSetsTheExitStatusButTheRunGoesOn) {
  ScriptedConsole console;
  console.Feed("next\n");
  TheConsole().MarkFailed();
  EXPECT_EQ(TheConsole().ExitStatus(), 1);
  EXPECT_EQ(Ask().status, ReadStatus::kLine);
}

TEST(Console, AnInteractiveUserIsAskedAgain) {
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
  EXPECT_EQ(Ask().status, ReadStatus::kCancel) << "the Escape key";
  // Ctrl-D inside a prompt cancels it.
  EXPECT_EQ(Ask().status, ReadStatus::kCancel);
  TheConsole().SetOutput(std::cout, std::cerr);
}

TEST(Console, TransparentCommandsRunInsideAPrompt) {
  ScriptedConsole console;
  console.Feed("'cal\n'nosuch\n5\n", "t.scr");
  std::vector<std::wstring> ran;
  TheConsole().SetTransparentHook([&](const std::wstring& name) {
    ran.push_back(name);
    return name == L"cal";
  });
  const Read r = Ask(L"Height: ");
  TheConsole().SetTransparentHook(nullptr);
  EXPECT_EQ(r.status, ReadStatus::kCancel);
  EXPECT_EQ(ran, (std::vector<std::wstring>{L"cal", L"nosuch"}));
  EXPECT_EQ(console.Errors(), "t.scr:2: Unknown command \"nosuch\".\n");
  EXPECT_EQ(console.Transcript(), "Height: 'cal\nHeight: 'nosuch\n");
}

TEST(Console, ApostropheIsPlainTextWhereTransparentCommandsAreOff) {
  ScriptedConsole console;
  console.Feed("'quoted\n");
  bool called = false;
  TheConsole().SetTransparentHook([&](const std::wstring&) { return called = true; });
  std::wstring line;
  EXPECT_EQ(TheConsole().ReadInput(L"Text: ", line, false), ReadStatus::kLine);
  TheConsole().SetTransparentHook(nullptr);
  EXPECT_EQ(line, L"'quoted");
  EXPECT_FALSE(called);
}

TEST(Console, ScriptFilesThatCannotBeReadAreReported) {
  std::string error;
  EXPECT_EQ(OpenScriptFile("no/such/dir/x.scr", &error), nullptr);
  EXPECT_NE(error.find("no/such/dir/x.scr"), std::string::npos);
}

}  // namespace
}  // namespace cad::editor
