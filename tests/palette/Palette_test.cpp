// The palette in the real host: start-up from the drawing's settings, folding, the pad,
// in-place evaluation, the settings controls and their records per drawing.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resource.h"
#include "tests/support/ModuleFixture.h"

namespace {

using cad::ui::DialogDriver;

// The settings as the palette shows them.
struct Shown {
  std::wstring input;
  // The radios are held as control ids, with 0 for none checked. With the -1 below, these start
  // values differ from every opened palette the tests expect, so a session that never ran shows up
  // as a mismatch.
  int outputRadio = 0;
  int arrangeRadio = 0;
  // Index of the chosen entry, which equals the number of places because the list runs from 0 to
  // 5.
  int decimals = -1;
  std::wstring height;
};

// Returns the id of the checked radio between first and last, both included, or 0 if none is. The
// ids of a group have to be consecutive in resource.h. Two checked radios are reported as a
// failure, and the later one is returned.
int CheckedIn(const DialogDriver& d, int first, int last) {
  int checked = 0;
  for (int id = first; id <= last; ++id) {
    if (d.State(id).check == BST_CHECKED) {
      EXPECT_EQ(checked, 0) << "radios " << checked << " and " << id << " both checked";
      checked = id;
    }
  }
  return checked;
}

Shown Read(const DialogDriver& d) {
  Shown shown;
  shown.input = d.State(IDC_INPUT).text;
  // The range must also take in IDC_OUT_MODIFY, which kDefaults expects to find checked.
  shown.outputRadio = CheckedIn(d, IDC_OUT_NEW, IDC_OUT_AUTO);
  shown.arrangeRadio = CheckedIn(d, IDC_ARR_X, IDC_ARR_AUTO);
  shown.decimals = d.State(IDC_DECIMALS).curSel;
  shown.height = d.State(IDC_HEIGHT).text;
  return shown;
}

// Compares field by field without stopping, so one failed test names each setting that differs.
void ExpectShown(const Shown& actual, const Shown& expected) {
  EXPECT_EQ(actual.input, expected.input);
  EXPECT_EQ(actual.outputRadio, expected.outputRadio);
  EXPECT_EQ(actual.arrangeRadio, expected.arrangeRadio);
  EXPECT_EQ(actual.decimals, expected.decimals);
  EXPECT_EQ(actual.height, expected.height);
}

const Shown kDefaults{L"", IDC_OUT_MODIFY, IDC_ARR_AUTO, 1, L"0"};

// An empty selection at the end plus the focus means that the next typed character is appended and
// replaces nothing.
void ExpectCaretAtEnd(const DialogDriver& d) {
  const cad::ui::ControlState input = d.State(IDC_INPUT);
  const int length = static_cast<int>(input.text.size());
  EXPECT_EQ(input.selStart, length) << "text \"" << testing::PrintToString(input.text) << "\"";
  EXPECT_EQ(input.selEnd, length);
  EXPECT_EQ(d.FocusId(), IDC_INPUT);
}

// A driver action reports its failure only through the returned status. Without this check, a
// click that never happened would surface later as a puzzling mismatch.
void Require(const cad::ui::ActionStatus& status) {
  EXPECT_TRUE(status.done) << testing::PrintToString(status.message);
}

// The tests look at settings from two sides: on the live controls within a session, and through
// ShownAtOpening, which opens the palette anew and so shows what was kept after the first one
// closed.
class PaletteTest : public ModuleFixture {
 protected:
  // A fatal failure here keeps the test body from running without the module.
  void SetUp() override { ASSERT_TRUE(LoadModule()); }

  // What the next opening of the palette shows.
  Shown ShownAtOpening() {
    Shown shown;
    WithPalette([&](DialogDriver& d) { shown = Read(d); });
    return shown;
  }

  // Runs an input with Enter and closes the palette, so that it is the last input.
  void RunInPlace(const std::wstring& input) {
    WithPalette([&](DialogDriver& d) {
      Require(d.Paste(IDC_INPUT, input));
      Require(d.Enter());
    });
    // Takes away what this run printed, so that the caller's next TakeOutput concerns its own
    // input.
    TakeOutput();
  }
};

TEST_F(PaletteTest, FirstOpeningShowsTheDefaultsExpanded) {
  WithPalette([](DialogDriver& d) {
    EXPECT_EQ(d.Title(), L"Tallymere 3.0");
    ExpectShown(Read(d), kDefaults);
    const std::vector<std::wstring> items = {L"0", L"1", L"2", L"3", L"4", L"5"};
    EXPECT_EQ(d.State(IDC_DECIMALS).items, items);
    EXPECT_EQ(d.State(IDC_DECIMALS).text, L"1");
    ExpectCaretAtEnd(d);
    EXPECT_TRUE(d.State(IDC_HEIGHT).reachable) << "the settings area is folded";
    // The host sends this message to ask whether a modeless dialog wants to keep the focus; zero
    // would let the drawing take the keyboard back.
    EXPECT_NE(SendMessageW(d.Dialog(), WM_ACAD_KEEPFOCUS, 0, 0), 0)
        << "the palette gives up the focus";
  });
}

TEST_F(PaletteTest, InputLineFontIsHalfAgainTheDialogFont) {
  WithPalette([](DialogDriver& d) {
    const LONG dialogFont = d.State(IDC_HEIGHT).font.lfHeight;
    // With a height of 0 the next comparison would be 0 against 0 and prove nothing.
    ASSERT_NE(dialogFont, 0);
    // Font heights are often negative, and trunc rounds towards zero: -11 gives -16.5 and then
    // -16, where rounding down would give -17.
    EXPECT_EQ(d.State(IDC_INPUT).font.lfHeight, static_cast<LONG>(std::trunc(dialogFont * 1.5)));
    EXPECT_EQ(std::wstring(d.State(IDC_INPUT).font.lfFaceName),
              std::wstring(d.State(IDC_HEIGHT).font.lfFaceName));
  });
}

TEST_F(PaletteTest, FoldingCutsAtThePadAndUnfoldingRestoresTheHeight) {
  const std::vector<int> kept = {IDC_INPUT,   IDC_EQUALS,  IDC_EXPAND,  IDC_PAD_MULTIPLY,
                                 IDC_PAD_STB, IDC_PAD_CLR, IDC_PAD_SPL, IDC_PAD_PICKLINE};
  const std::vector<int> folded = {IDC_HEIGHT, IDC_OUT_NEW,  IDC_OUT_AUTO,
                                   IDC_ARR_X,  IDC_ARR_AUTO, IDC_DECIMALS};
  WithPalette([&](DialogDriver& d) {
    const RECT expanded = d.WindowRect();
    // Taken before folding: the lower edge of the pad is where the window has to be cut.
    const RECT pad = d.State(IDC_PAD).rect;
    Require(d.Click(IDC_EXPAND));
    const RECT cut = d.WindowRect();
    EXPECT_EQ(cut.left, expanded.left);
    EXPECT_EQ(cut.top, expanded.top);
    EXPECT_EQ(cut.right, expanded.right);
    // Only the lower edge moves; the other three were just checked to stay in place.
    EXPECT_EQ(cut.bottom, pad.bottom);
    for (int id : kept) EXPECT_TRUE(d.State(id).reachable) << "control " << id << " folded away";
    for (int id : folded) EXPECT_FALSE(d.State(id).reachable) << "control " << id << " still shown";
    EXPECT_EQ(d.State(IDC_EXPAND).text, L">>");

    Require(d.Click(IDC_EXPAND));
    const RECT again = d.WindowRect();
    EXPECT_EQ(again.top, expanded.top);
    EXPECT_EQ(again.bottom, expanded.bottom);
    for (int id : folded) EXPECT_TRUE(d.State(id).reachable) << "control " << id << " not back";
  });
}

// Folding belongs to the palette and not to a drawing's record, unlike the settings in
// EachDrawingKeepsItsOwnSettings.
TEST_F(PaletteTest, NextOpeningKeepsTheFoldStateAlsoInAnotherDrawing) {
  // Openings are compared by height rather than by lower edge, so the test does not depend on
  // where the window appears.
  LONG expandedHeight = 0;
  WithPalette([&](DialogDriver& d) {
    expandedHeight = d.WindowRect().bottom - d.WindowRect().top;
    Require(d.Click(IDC_EXPAND));
  });
  m_documents.NewDrawing();
  WithPalette([&](DialogDriver& d) {
    EXPECT_EQ(d.WindowRect().bottom, d.State(IDC_PAD).rect.bottom) << "opened unfolded";
    EXPECT_FALSE(d.State(IDC_DECIMALS).reachable);
    Require(d.Click(IDC_EXPAND));
    EXPECT_EQ(d.WindowRect().bottom - d.WindowRect().top, expandedHeight);
  });
  // The unfolded state has to be remembered as well, not just the folded one.
  WithPalette([&](DialogDriver& d) {
    EXPECT_EQ(d.WindowRect().bottom - d.WindowRect().top, expandedHeight) << "opened folded";
  });
}

TEST_F(PaletteTest, PadButtonsFillTheInputLineWithoutRunningIt) {
  struct Case {
    int id;
    std::wstring text;
    int decimals;  // -1: the list keeps its choice
  } cases[] = {
      {IDC_PAD_MULTIPLY, L"=a*b/1000", 2},
      {IDC_PAD_REBAR, L"=kg(a)*b", 1},
      {IDC_PAD_CLASSSUM, L"ssum", -1},
      {IDC_PAD_SUM, L"sum", -1},
      {IDC_PAD_HPB, L"=substitute(a,\"^\",\"&\")", -1},
      {IDC_PAD_HRB, L"=substitute(a,\"&\",\"^\")", -1},
      {IDC_PAD_AL, L"al", -1},
      {IDC_PAD_DC, L"dc", -1},
      {IDC_PAD_GN, L"gn", -1},
      {IDC_PAD_STB, L"stb", -1},
      {IDC_PAD_SDOS, L"sdos", -1},
      {IDC_PAD_DOT, L"sdot", -1},
      {IDC_PAD_CLR, L"", -1},
      {IDC_PAD_SPL, L"spl", -1},
      {IDC_PAD_SPLT, L"splt", -1},
      {IDC_PAD_SPLD, L"spld", -1},
      {IDC_PAD_SPLB, L"splb", -1},
      {IDC_PAD_GLL, L"gll", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("button " + std::to_string(c.id));
    WithPalette([&](DialogDriver& d) {
      // No button sets 4 places, so both a change to 1 or 2 and an untouched list can be told
      // apart.
      Require(d.Choose(IDC_DECIMALS, 4));
      // Text already in the line shows that a button replaces it and does not append to it.
      Require(d.Paste(IDC_INPUT, L"old text"));
      const int editorCommands = d.EditorCommands();
      Require(d.Click(c.id));
      EXPECT_EQ(d.State(IDC_INPUT).text, c.text);
      ExpectCaretAtEnd(d);
      EXPECT_EQ(d.State(IDC_DECIMALS).curSel, c.decimals < 0 ? 4 : c.decimals);
      // Compared with the count before the click, so that commands from opening the palette play
      // no part.
      EXPECT_EQ(d.EditorCommands(), editorCommands) << "the button ran the line";
      EXPECT_TRUE(d.Visible());
    });
    // The decimal places went into the drawing's record at once.
    EXPECT_EQ(ShownAtOpening().decimals, c.decimals < 0 ? 4 : c.decimals);
    EXPECT_EQ(TakeOutput(), "");
  }
}

TEST_F(PaletteTest, VariableFreeExpressionsAreEvaluatedInPlace) {
  struct Case {
    std::wstring input;
    // In-place results are not padded to the chosen places: with the default of one place, "=1+2"
    // becomes "=3" and not "=3.0".
    std::wstring shown;   // the input line afterwards
    std::string message;  // printed on the command line, UTF-8
    bool recorded;
  } cases[] = {
      {L"=1+2", L"=3", "", true},
      {L"=2^10", L"=1024", "", true},
      {L"=7/2", L"=3.5", "", true},
      {L"=sqrt(16)", L"=4", "", true},
      {L"=1/0", L"=1/0", Utf8(u8"除零异常"), false},
      {L"=\"ab\"&\"c\"", L"=\"ab\"&\"c\"", Utf8(u8"数字错误"), false},
      {L"=(1+2", L"=(1+2", Utf8(u8"括号不匹配"), false},
      {L"=sqrt(-1)", L"=sqrt(-1)", Utf8(u8"sqrt()的参数不能为负。"), false},
      {L"", L"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("input " + testing::PrintToString(c.input));
    // Gives the history a known last input, so that a failed or empty one can be shown to have
    // left it alone.
    RunInPlace(L"=6*7");
    WithPalette([&](DialogDriver& d) {
      Require(d.Paste(IDC_INPUT, c.input));
      const int editorCommands = d.EditorCommands();
      Require(d.Enter());
      EXPECT_FALSE(d.Ended()) << "Enter closed the palette";
      EXPECT_TRUE(d.Visible());
      EXPECT_EQ(d.EditorCommands(), editorCommands) << "the input went to the drawing";
      EXPECT_EQ(d.State(IDC_INPUT).text, c.shown);
      // The caret is only checked after a success, where the result has replaced the line.
      if (c.recorded) ExpectCaretAtEnd(d);
    });
    const std::string output = TakeOutput();
    if (c.message.empty()) {
      EXPECT_EQ(output, "");
    } else {
      // Only the start is compared; what follows the message is left open.
      EXPECT_EQ(output.substr(0, c.message.size()), c.message) << output;
    }
    // The input is recorded as it was entered, "=1+2", and not as its result "=3".
    EXPECT_EQ(ShownAtOpening().input, c.recorded ? c.input : L"=6*7");
  }
}

TEST_F(PaletteTest, HeightBoxStoresItsNumberAtEveryChange) {
  struct Case {
    std::wstring text;
    // The first number in the text counts: letters before it are skipped and reading stops where
    // it cannot go on, so "h=3.00" gives 3 and "1.2.3" gives 1.2. Text without a number gives 0.
    std::wstring shownNext;
  } cases[] = {
      {L"2.5mm", L"2.5"}, {L"h=3.00", L"3"}, {L"abc", L"0"},       {L"", L"0"},
      {L"1.2.3", L"1.2"}, {L"-", L"0"},      {L"0.125", L"0.125"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("height box " + testing::PrintToString(c.text));
    WithPalette([&](DialogDriver& d) { Require(d.Paste(IDC_HEIGHT, c.text)); });
    EXPECT_EQ(ShownAtOpening().height, c.shownNext);
  }
  // Typing stores each intermediate text too; the last one counts.
  WithPalette([&](DialogDriver& d) {
    // Emptied first, so that the typed characters make up the whole text: 1, 12, 12. and then
    // 12.5.
    Require(d.Paste(IDC_HEIGHT, L""));
    Require(d.Type(IDC_HEIGHT, L"12.5"));
  });
  EXPECT_EQ(ShownAtOpening().height, L"12.5");
}

TEST_F(PaletteTest, SettingsControlsWriteTheRecordAtOnce) {
  WithPalette([](DialogDriver& d) {
    Require(d.Click(IDC_OUT_NEW));
    Require(d.Click(IDC_ARR_Y));
    Require(d.Choose(IDC_DECIMALS, 0));
  });
  // The input stays empty because nothing was run; changing settings records no input.
  ExpectShown(ShownAtOpening(), {L"", IDC_OUT_NEW, IDC_ARR_Y, 0, L"0"});
  WithPalette([](DialogDriver& d) {
    Require(d.Click(IDC_OUT_AUTO));
    Require(d.Click(IDC_ARR_X));
    Require(d.Choose(IDC_DECIMALS, 5));
    // Escape takes nothing back, since each control has already written its value.
    Require(d.Escape());
  });
  ExpectShown(ShownAtOpening(), {L"", IDC_OUT_AUTO, IDC_ARR_X, 5, L"0"});
}

TEST_F(PaletteTest, EachDrawingKeepsItsOwnSettings) {
  // The input is expected as entered, although the line showed the result when the palette closed.
  const Shown first{L"=1+2", IDC_OUT_NEW, IDC_ARR_X, 3, L"2.5"};
  WithPalette([](DialogDriver& d) {
    Require(d.Click(IDC_OUT_NEW));
    Require(d.Click(IDC_ARR_X));
    Require(d.Choose(IDC_DECIMALS, 3));
    Require(d.Paste(IDC_HEIGHT, L"2.5"));
    Require(d.Paste(IDC_INPUT, L"=1+2"));
    Require(d.Enter());
  });
  TakeOutput();

  m_documents.NewDrawing();
  // A new drawing does not inherit the settings of the one that was current before.
  ExpectShown(ShownAtOpening(), kDefaults);
  WithPalette([](DialogDriver& d) { Require(d.Choose(IDC_DECIMALS, 5)); });

  // Going back must bring up the first record untouched by the 5 places just chosen in the second
  // drawing.
  ASSERT_TRUE(m_documents.MakeCurrent(0));
  ExpectShown(ShownAtOpening(), first);

  // Closing the first drawing makes the second current, with its own record.
  m_documents.CloseDrawing(m_documents.At(0));
  Shown second = kDefaults;
  second.decimals = 5;
  ExpectShown(ShownAtOpening(), second);

  // With one drawing closed and another still open, a further new one must take over the settings
  // of neither.
  m_documents.NewDrawing();
  ExpectShown(ShownAtOpening(), kDefaults);
}

TEST_F(PaletteTest, ClosedDrawingStartsFromTheDefaultsWhenMadeAgain) {
  WithPalette([](DialogDriver& d) {
    Require(d.Choose(IDC_DECIMALS, 4));
    Require(d.Paste(IDC_INPUT, L"=2+2"));
    Require(d.Enter());
  });
  // The only drawing closes: the host makes a new empty one in its place.
  m_documents.CloseDrawing(m_documents.At(0));
  // A count of one confirms that the replacement exists before the palette is opened on it.
  ASSERT_EQ(m_documents.Count(), 1u);
  ExpectShown(ShownAtOpening(), kDefaults);
}

TEST_F(PaletteTest, OverlongInputIsCutBeforeItIsEvaluated) {
  // 1100 characters; the first 1023 end before "+500".
  const std::wstring input = L"=1+2" + std::wstring(1092, L' ') + L"+500";
  ASSERT_EQ(input.size(), 1100u);
  WithPalette([&](DialogDriver& d) {
    Require(d.Paste(IDC_INPUT, input));
    // A space where the read limit falls is no space typed at the end of the line.
    EXPECT_EQ(d.State(IDC_INPUT).text, input);
    // The cut text ends in a space, which could pass for the trailing space that sends a line to
    // the drawing.
    EXPECT_EQ(d.EditorCommands(), 0);
    Require(d.Enter());
    // The whole line would have come to 503, so "=3" shows that the tail was dropped before
    // evaluation.
    EXPECT_EQ(d.State(IDC_INPUT).text, L"=3");
  });
  // The recorded input ends in spaces: putting it back at the next opening runs nothing.
  WithPalette([&](DialogDriver& d) {
    // The history holds the cut text with its 1019 spaces, neither the full input nor a trimmed
    // one.
    EXPECT_EQ(d.State(IDC_INPUT).text, input.substr(0, 1023));
    EXPECT_EQ(d.EditorCommands(), 0);
  });
}

TEST_F(PaletteTest, OverlongHeightIsCutTo254Characters) {
  // The 9 is character 255, so the cut falls directly before it and only the 1 and spaces are
  // read.
  const std::wstring text = L"1" + std::wstring(253, L' ') + L"9";
  WithPalette([&](DialogDriver& d) { Require(d.Paste(IDC_HEIGHT, text)); });
  EXPECT_EQ(ShownAtOpening().height, L"1");
}

// The test draws no line and feeds in no selection, so the pick yields no length. The palette must
// still come back, with the text kept and the focus in the input line.
TEST_F(PaletteTest, PickButtonLeavesTheInputLineAsItWas) {
  WithPalette([](DialogDriver& d) {
    Require(d.Paste(IDC_INPUT, L"=a+1"));
    Require(d.Click(IDC_PAD_PICKLINE));
    EXPECT_EQ(d.State(IDC_INPUT).text, L"=a+1");
    EXPECT_TRUE(d.Visible());
    EXPECT_EQ(d.FocusId(), IDC_INPUT);
  });
}

}  // namespace
