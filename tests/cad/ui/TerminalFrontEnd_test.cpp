/*
 * Feeds text scripts to the terminal front end and checks what comes out: handler calls, error
 * text and the dialog drawn in characters. RunScript wires a string source, a console, the front
 * end and a test dialog together, runs the dialog modally and gathers the outcome in a
 * TerminalRun. In a script a plain line is pasted into the input line and followed by Enter, while
 * lines starting with "!" are commands. Optional setup functions hook the dialog's handlers, so
 * that it can hide, return or end in the middle of a line.
 */
#include "cad/ui/TerminalFrontEnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cad/editor/Console.h"
#include "tests/cad/ui/TestDialog.h"

namespace {

// A u8 literal consists of char8_t, which does not convert to std::string; the cast passes its
// bytes on unchanged.
std::string S(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }

// The test dialog run by the terminal front end over a console reading a script.
struct TerminalRun {
  std::string transcript;
  std::string errors;
  std::vector<std::string> calls;
  INT_PTR result = 0;
  // Tells whether the console gave up the script, apart from how the dialog ended: a run can be
  // ended although the result is IDOK.
  bool runEnded = false;
};

TerminalRun RunScript(const std::string& script,
                      const std::function<void(CTestDialog&)>& setup = {}) {
  RegisterTestResources();
  cad::editor::Console console;
  std::ostringstream out;
  std::ostringstream err;
  console.SetOutput(out, err);
  // The name appears in error messages with the line number, as in "t.scr:1".
  console.SetSource(cad::editor::MakeStringSource(script, "t.scr"));
  cad::ui::TerminalFrontEnd frontEnd(console);
  cad::ui::ScopedFrontEnd scope(frontEnd);
  CTestDialog dialog;
  // The hooks have to be in place before DoModal, which reads the script from its first line. An
  // empty function means no setup.
  if (setup) setup(dialog);
  TerminalRun run;
  run.result = dialog.DoModal();
  for (const std::string& call : dialog.m_calls)
    if (call != "keepfocus") run.calls.push_back(call);
  run.transcript = out.str();
  run.errors = err.str();
  run.runEnded = console.RunEnded();
  return run;
}

// Runs a space at the end of the input line, as the palette does: takes the space off,
// then hides for an editor command and comes back.
void RunsOnTrailingSpace(CTestDialog& dialog) {
  dialog.m_onInputChanged = [](CTestDialog& t) {
    CString text;
    t.m_editInput.GetWindowText(text);
    // The test for empty text comes first, as there is no last character to look at otherwise.
    if (text.IsEmpty() || text.GetAt(text.GetLength() - 1) != L' ') return;
    // Setting the text notifies again and re-enters this hook. The inner call finds no trailing
    // space and returns, so "sum " is recorded first and then "sum", and the command runs once.
    t.m_editInput.SetWindowText(text.Left(text.GetLength() - 1));
    t.BeginEditorCommand();
    t.CancelEditorCommand();
  };
}

// Hides for an editor command at "=" and comes back, changing nothing.
void HidesAndComesBack(CTestDialog& dialog) {
  dialog.m_onEquals = [](CTestDialog& t) {
    t.BeginEditorCommand();
    t.CompleteEditorCommand(TRUE);
  };
}

// Runs a typed space as RunsOnTrailingSpace does, and then ends the dialog.
void RunsAndCloses(CTestDialog& dialog) {
  dialog.m_onInputChanged = [](CTestDialog& t) {
    CString text;
    t.m_editInput.GetWindowText(text);
    if (text.IsEmpty() || text.GetAt(text.GetLength() - 1) != L' ') return;
    // The text keeps its space, and the dialog ends while still hidden for the command. Characters
    // left on the script line then have nowhere to go.
    t.BeginEditorCommand();
    t.EndDialog(IDOK);
  };
}

struct SyntaxCase {
  std::string name;
  std::string script;
  std::vector<std::string> calls;
  INT_PTR result;
  std::function<void(CTestDialog&)> setup;
};

std::vector<SyntaxCase> SyntaxCases() {
  // Typing is recorded per character, so "!height 2.5" gives "2", "2." and "2.5", and a bare
  // "!height" empties the box. Captions and ids lead to the same button, and "AUTO" shows that the
  // words of a setting ignore case.
  return {
      {"a plain line is a paste and Enter",
       "=1+2\n!close\n",
       {"input:=1+2", "equals"},
       IDCANCEL,
       {}},
      {"an empty line is a paste of nothing and Enter",
       "\n!close\n",
       {"input:", "equals"},
       IDCANCEL,
       {}},
      {"!! starts a plain line with !", "!!x\n!close\n", {"input:!x", "equals"}, IDCANCEL, {}},
      {"comments are skipped", "; !click 104\n!close\n", {}, IDCANCEL, {}},
      {"!type types each character", "!type ab\n!close\n", {"input:a", "input:ab"}, IDCANCEL, {}},
      {"!type keeps blanks",
       "!type a b\n!close\n",
       {"input:a", "input:a ", "input:a b"},
       IDCANCEL,
       {}},
      {"!click by caption and by id",
       S(u8"!click ×\n!click 104\n!click >>\n!click =\n!close\n"),
       {"pad:104", "pad:104", "expand", "equals"},
       IDCANCEL,
       {}},
      {"!click a caption of one control",
       S(u8"!click 新建\n!close\n"),
       {"radio:130"},
       IDCANCEL,
       {}},
      {"settings commands",
       "!decimals 3\n!output new\n!arrange y\n!arrange AUTO\n!close\n",
       {"decimals:3", "radio:130", "radio:134", "radio:135"},
       IDCANCEL,
       {}},
      {"!height types over the box",
       "!height 2.5\n!height\n!close\n",
       {"height:2", "height:2.", "height:2.5", "height:"},
       IDCANCEL,
       {}},
      {"*cancel* is Escape", "*cancel*\n", {}, IDCANCEL, {}},
      {"a line that ran on its change gets no Enter",
       "sum \n!close\n",
       {"input:sum ", "input:sum"},
       IDCANCEL,
       RunsOnTrailingSpace},
      {"a line that did not run gets its Enter",
       "sum\n!close\n",
       {"input:sum", "equals"},
       IDCANCEL,
       RunsOnTrailingSpace},
      {"!type runs at a typed space",
       "!type sum \n",
       {"input:s", "input:su", "input:sum", "input:sum "},
       IDOK,
       RunsAndCloses},
  };
}

TEST(TerminalFrontEnd, PaletteInputSyntax) {
  for (const SyntaxCase& c : SyntaxCases()) {
    SCOPED_TRACE(c.name);
    TerminalRun run = RunScript(c.script, c.setup);
    EXPECT_EQ(run.calls, c.calls);
    EXPECT_EQ(run.result, c.result);
    // These scripts end the dialog themselves, so no error may appear and the console must be
    // ready to go on reading.
    EXPECT_EQ(run.errors, "");
    EXPECT_FALSE(run.runEnded);
  }
}

struct RefusalCase {
  std::string script;
  std::string error;  // the error output starts with it
};

const RefusalCase kRefusals[] = {
    {S(u8"!click 自动\n"),
     S(u8"t.scr:1: the caption \"自动\" names controls 132 and 135; click one by its id")},
    {"!foo\n", "t.scr:1: unknown dialog command \"!foo\""},
    {"!output sideways\n", "t.scr:1: !output takes new|modify|auto, not \"sideways\""},
    {"!decimals 9\n", "t.scr:1: list 140 has no item \"9\" (items: 0 1 2 3 4 5)"},
    {"!click nothing\n", "t.scr:1: no control has the caption or id \"nothing\""},
    {S(u8"!click 输出模式\n"), "t.scr:1: control -1 is a label"},
    {"!close now\n", "t.scr:1: !close takes nothing after it"},
};

// In a script, a line that cannot be done ends the run: the message names the line, the
// dialog is cancelled and nothing of the line happens.
TEST(TerminalFrontEnd, RefusedLinesEndTheScript) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.script);
    TerminalRun run = RunScript(c.script + "!click 104\n");
    // rfind from position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(run.errors.rfind(c.error, 0), 0u) << run.errors;
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_TRUE(run.runEnded);
    for (const std::string& call : run.calls)
      EXPECT_NE(call, "pad:104") << "nothing runs after the refusal";
  }
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
  // in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

bool HasLine(const std::string& text, const std::string& line) {
  // The line needs a break on both sides, which rules out partial matches. The very first line of
  // the text, or a last one without a break, is not found.
  return text.find("\n" + line + "\n") != std::string::npos;
}

// In the first case the script runs out while the dialog is open, which cancels it. In the second
// the space after "a" ends the dialog with IDOK; that result stands, but the untyped "b" still
// ends the run.
TEST(TerminalFrontEnd, InputThatStopsShortOfTheScript) {
  struct Case {
    std::string script;
    std::string error;
    INT_PTR result;
    std::function<void(CTestDialog&)> setup;
  } cases[] = {
      {"!type a\n", "t.scr:1: the input ends inside a command", IDCANCEL, {}},
      {"!type a b\n", "t.scr:1: \"b\" was not typed: the dialog has ended", IDOK, RunsAndCloses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TerminalRun run = RunScript(c.script, c.setup);
    EXPECT_EQ(run.errors.rfind(c.error, 0), 0u) << run.errors;
    EXPECT_EQ(run.result, c.result);
    EXPECT_TRUE(run.runEnded);
  }
}

TEST(TerminalFrontEnd, PictureShowsEveryControl) {
  // The doubled "!" stands for one, so the input line begins with "!=". The quotes, "^" and "&"
  // must come through as they are, although "&" marks a mnemonic in a caption.
  TerminalRun run = RunScript("!!=substitute(a,\"^\",\"&\")\n!close\n");
  const std::string& t = run.transcript;
  // The size is that of the whole window in pixels, from 173 by 153 dialog units: 260 + 6 by 249 +
  // 25.
  EXPECT_TRUE(HasLine(t, S(u8"┌─ Tallymere 3.0 ─ 266×274 ─"))) << t;
  EXPECT_TRUE(HasLine(t, S(u8"│ [×] [Φ] [sΣ] [Σ] [hpb] [hrb] [=]"))) << t;
  EXPECT_TRUE(HasLine(t, S(u8"│ [al] [dc] [gn] [stb] [sdos] [dot] [clr]"))) << t;
  EXPECT_TRUE(HasLine(t, S(u8"│ [spl] [splt] [spld] [splb] [—] [T] [>>]"))) << t;
  EXPECT_TRUE(HasLine(t, S(u8"│ 排列模式: ( )X坐标 ( )Y坐标 (•)自动  小数位: [1▾]"))) << t;
  EXPECT_TRUE(HasLine(t, S(u8"│ 输出模式: ( )新建 (•)修改 ( )自动  字高: []"))) << t;
  EXPECT_TRUE(HasLine(t, S(u8"│ "))) << "the empty input line at the start";
  EXPECT_TRUE(HasLine(t, S(u8"│ !=substitute(a,\"^\",\"&\")"))) << "the input line verbatim:\n"
                                                                << t;
  EXPECT_TRUE(HasLine(t, S(u8"└─"))) << t;
}

// A new picture needs a visible difference or a new showing. "!decimals 1" picks the item already
// selected and adds none, and "!type abc" adds one for the line, not three. Coming back from an
// editor command draws again even if nothing changed.
TEST(TerminalFrontEnd, PicturePrintedWhenShownAndWhenItChanges) {
  struct Case {
    const char* name;
    std::string script;
    std::size_t pictures;
    std::function<void(CTestDialog&)> setup;
  } cases[] = {
      {"once when shown", "!close\n", 1, {}},
      {"nothing visible changes", "!decimals 1\n!click 104\n!close\n", 1, {}},
      {"after a line of typing", "!type abc\n!close\n", 2, {}},
      {"a radio checked", "!output new\n!close\n", 2, {}},
      {"a click that changes nothing", "!click =\n!close\n", 1, {}},
      {"shown again after an editor command", "!click =\n!close\n", 2, HidesAndComesBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run = RunScript(c.script, c.setup);
    // The top border occurs once in a picture, so counting it counts the pictures.
    EXPECT_EQ(Count(run.transcript, S(u8"┌─ Tallymere 3.0")), c.pictures) << run.transcript;
  }
}

TEST(TerminalFrontEnd, FoldedPictureLeavesTheSettingsOut) {
  auto folds = [](CTestDialog& dialog) {
    dialog.m_onExpand = [](CTestDialog& t) {
      RECT window;
      RECT frame;
      t.GetWindowRect(&window);
      // Control 100's lower edge becomes the window's lower edge, so the controls below it fall
      // outside.
      t.GetDlgItem(100)->GetWindowRect(&frame);
      t.MoveWindow(window.left, window.top, window.right - window.left, frame.bottom - window.top);
    };
  };
  TerminalRun run = RunScript("!click >>\n!output new\n!close\n", folds);
  const std::string& t = run.transcript;
  // The first picture, drawn before the folding, does show the settings. The search for them
  // therefore starts at the folded picture's bottom line.
  std::size_t folded = t.find(S(u8"└─ folded: 8 controls below the window's edge ─"));
  ASSERT_NE(folded, std::string::npos) << t;
  EXPECT_EQ(t.find(S(u8"排列模式"), folded), std::string::npos) << "no settings after folding";
  EXPECT_EQ(run.calls, std::vector<std::string>{"expand"}) << "a folded radio cannot be checked";
  EXPECT_TRUE(run.runEnded);
  EXPECT_NE(run.errors.find("t.scr:2: control 130 is outside the window (folded away)"),
            std::string::npos)
      << run.errors;
}

}  // namespace
