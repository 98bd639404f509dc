/*
 * Plays a user against dialogs without a screen and checks what their windows, controls and
 * message handlers do. A test queues steps on the headless front end and starts DoModal, which
 * hands a driver to one step after another until something ends the dialog. The steps act through
 * the driver, read control state back from it and normally finish with Escape, since a dialog that
 * outlives its steps is cancelled. CTestDialog records handler calls as strings in m_calls and
 * offers hooks, so a test can compare calls or run code inside a handler. Events and reports
 * gather in the fixture's one front end for the length of a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cad/sdk/AcUi.h"
#include "cad/ui/DialogTemplate.h"
#include "cad/ui/HeadlessFrontEnd.h"
#include "cad/ui/ResourceChain.h"
#include "tests/cad/ui/TestDialog.h"

namespace {

using cad::ui::ControlState;
using cad::ui::DialogDriver;
using cad::ui::HeadlessFrontEnd;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestResources(); }

  // Runs the dialog modally with the steps; answers DoModal's result.
  INT_PTR Run(CDialog& dialog, std::vector<HeadlessFrontEnd::Step> steps) {
    // Steps join the end of the queue, so a second Run in one test continues with the same front
    // end, including the events and reports it has gathered.
    for (auto& step : steps) m_frontEnd.Then(std::move(step));
    return dialog.DoModal();
  }

  HeadlessFrontEnd m_frontEnd;
  // Must stay below m_frontEnd: members are built in order and destroyed in reverse, so the front
  // end exists for as long as this scope refers to it.
  cad::ui::ScopedFrontEnd m_scope{m_frontEnd};
};

// Leaves the command calls in their order. The front end's focus question is recorded in m_calls
// too and would otherwise break an exact comparison.
std::vector<std::string> WithoutKeepFocus(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls)
    if (call != "keepfocus") kept.push_back(call);
  return kept;
}

// Half away from zero, as dialog units map to pixels.
LONG Scale(int units, int base, int per) {
  // Works in double so that the fraction survives until the rounding: 153 * 13 / 8 is 248.625 and
  // gives 249. Negative values are rounded as positives and negated back, because floor(-10.5 +
  // 0.5) would give -10 instead of -11.
  double exact = static_cast<double>(units) * base / per;
  return static_cast<LONG>(exact < 0 ? -std::floor(-exact + 0.5) : std::floor(exact + 0.5));
}

TEST_F(DialogTest, StartsShownWithItsInitialisation) {
  CTestDialog dialog;
  // Stays false if the step never runs; without it the expectations inside the lambda could be
  // skipped unnoticed.
  bool checked = false;
  INT_PTR result =
      Run(dialog, {[&](DialogDriver& d) {
            checked = true;
            EXPECT_TRUE(d.Visible());
            EXPECT_EQ(d.Title(), L"Tallymere 3.0");
            EXPECT_EQ(d.FocusId(), 101);
            ControlState list = d.State(140);
            EXPECT_EQ(list.items, (std::vector<std::wstring>{L"0", L"1", L"2", L"3", L"4", L"5"}));
            EXPECT_EQ(list.curSel, 1);
            EXPECT_EQ(list.text, L"1");
            EXPECT_EQ(d.State(131).check, BST_CHECKED);
            EXPECT_EQ(d.State(130).check, BST_UNCHECKED);
            EXPECT_EQ(d.State(135).check, BST_CHECKED);
            d.Escape();
          }});
  EXPECT_TRUE(checked);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(m_frontEnd.RanOutOfSteps());
  // The number in an event is the dialog's template id. Ending the dialog hides it, hence the
  // second event.
  EXPECT_EQ(m_frontEnd.Events(), (std::vector<std::wstring>{L"shown 100", L"hidden 100"}));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_editInput.m_hWnd, nullptr)
      << "bound controls lose their window with the dialog";
}

// Here 7 * 3 / 2 is 10.5 and gives 11, and the sign does not change the distance from zero. A zero
// denominator and a result that does not fit, such as (1 << 30) * 4, both answer -1.
TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesOverflow) {
  struct Case {
    int number, numerator, denominator, result;
  } cases[] = {
      {7, 3, 2, 11}, {-7, 3, 2, -11},     {7, -3, 2, -11},  {10, 1, 3, 3},     {20, 1, 3, 7},
      {5, 1, 0, -1}, {1 << 30, 4, 1, -1}, {173, 6, 4, 260}, {153, 13, 8, 249}, {0, 5, 7, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
        << c.number << " * " << c.numerator << " / " << c.denominator;
}

// Tahoma 8 at 96 dpi measures 6 by 13 pixels (average width, cell height): the stand-in's
// dialog base units for the palette. Every control sits at its template rectangle scaled
// by them, each coordinate rounded on its own, inside a frame of 3 and a caption of 19.
TEST_F(DialogTest, PixelRectanglesFromDialogUnits) {
  const cad::ui::DialogTemplate* palette = cad::ui::FindDialogTemplate(nullptr, 100);
  ASSERT_NE(palette, nullptr);
  CTestDialog dialog;
  Run(dialog, {[&](DialogDriver& d) {
        RECT window = d.WindowRect();
        EXPECT_EQ(window.left, 0);
        EXPECT_EQ(window.top, 0);
        // 173 units are 259.5 pixels, rounded to 260, and the two frame edges make 266. The height
        // is 249 + 6 + 19 = 274.
        EXPECT_EQ(window.right - window.left, Scale(173, 6, 4) + 2 * 3);
        EXPECT_EQ(window.bottom - window.top, Scale(153, 13, 8) + 2 * 3 + 19);
        RECT client = d.ClientRect();
        EXPECT_EQ(client.left, 3);
        EXPECT_EQ(client.top, 3 + 19);
        std::vector<ControlState> controls = d.Controls();
        // A failing ASSERT leaves only this lambda and skips the Escape below; the dialog then
        // ends because the steps have run out. The loop pairs by index, so the driver has to list
        // controls in template order.
        ASSERT_EQ(controls.size(), palette->controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
          const cad::ui::ControlTemplate& t = palette->controls[i];
          SCOPED_TRACE("control #" + std::to_string(i + 1) + " id " + std::to_string(t.id));
          LONG left = client.left + Scale(t.x, 6, 4);
          LONG top = client.top + Scale(t.y, 13, 8);
          EXPECT_EQ(controls[i].rect.left, left);
          EXPECT_EQ(controls[i].rect.top, top);
          // The width is rounded apart from the position. With x and cx both 1, left is 2 (from
          // 1.5) and right is 2 + 2 = 4, whereas rounding x + cx together would give 3.
          EXPECT_EQ(controls[i].rect.right, left + Scale(t.cx, 6, 4));
          EXPECT_EQ(controls[i].rect.bottom, top + Scale(t.cy, 13, 8));
          EXPECT_TRUE(controls[i].reachable);
        }
        // MapDialogRect converts in place. The top becomes 33 (from 32.5) and the bottom 138 (from
        // 138.125), by the same rounding as the controls.
        RECT units = {4, 20, 170, 85};
        EXPECT_TRUE(MapDialogRect(d.Dialog(), &units));
        EXPECT_EQ(units.top, Scale(20, 13, 8));
        EXPECT_EQ(units.bottom, Scale(85, 13, 8));
        d.Escape();
      }});
}

// One user or program action, and the handler calls it must cause in exactly this order, focus
// questions left out.
struct RoutingCase {
  std::string name;
  std::function<void(DialogDriver&, CTestDialog&)> act;
  std::vector<std::string> calls;
};

std::vector<RoutingCase> RoutingCases() {
  std::vector<RoutingCase> cases = {
      {"click =", [](DialogDriver& d, CTestDialog&) { d.Click(102); }, {"equals"}},
      {"click >>", [](DialogDriver& d, CTestDialog&) { d.Click(103); }, {"expand"}},
      {"Enter in the input line clicks the default button",
       [](DialogDriver& d, CTestDialog&) { d.Enter(); },
       {"equals"}},
      {"Enter on a focused push button clicks it",
       [](DialogDriver& d, CTestDialog&) {
         // The click also moves the focus to 103, so Enter goes to that button rather than to the
         // default one and "expand" comes twice.
         d.Click(103);
         d.Enter();
       },
       {"expand", "expand"}},
      {"IDOK reaches its own handler",
       [](DialogDriver& d, CTestDialog&) {
         // The low word carries the command id and the high word the notification. No control
         // handle is passed, so the command reaches the map without a button being pressed.
         SendMessageW(d.Dialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
       },
       {"ok"}},
      {"paste is one change",
       [](DialogDriver& d, CTestDialog&) { d.Paste(101, L"=1+2"); },
       {"input:=1+2"}},
      {"typing changes per character",
       [](DialogDriver& d, CTestDialog&) { d.Type(101, L"ab"); },
       {"input:a", "input:ab"}},
      {"setting the text changes it",
       [](DialogDriver&, CTestDialog& t) { t.m_editHeight.SetWindowText(L"2.5"); },
       {"height:2.5"}},
      {"choosing a list item",
       [](DialogDriver& d, CTestDialog&) { d.Choose(140, 3); },
       {"decimals:3"}},
      {"selecting by program notifies nothing",
       [](DialogDriver&, CTestDialog& t) {
         // Both calls really change something, as item 1 and radio 131 are selected at the start.
         // An empty call list therefore means that no notification was sent, not that nothing
         // happened.
         t.m_comboDecimals.SetCurSel(4);
         t.CheckRadioButton(130, 132, 130);
       },
       {}},
      {"a label does nothing",
       [](DialogDriver& d, CTestDialog&) { EXPECT_FALSE(d.Click(100)); },
       {}},
      {"a missing control is refused",
       [](DialogDriver& d, CTestDialog&) { EXPECT_FALSE(d.Click(999)); },
       {}},
  };
  // The id is captured by value because the lambdas run long after the loop. Radios 131 and 135
  // are checked from the start, and clicking them must still notify.
  for (int id = 130; id <= 135; ++id)
    cases.push_back({"radio " + std::to_string(id),
                     [id](DialogDriver& d, CTestDialog&) { d.Click(id); },
                     {"radio:" + std::to_string(id)}});
  for (int id = 104; id <= 122; ++id)
    cases.push_back({"pad " + std::to_string(id),
                     [id](DialogDriver& d, CTestDialog&) { d.Click(id); },
                     {"pad:" + std::to_string(id)}});
  return cases;
}

TEST_F(DialogTest, MessageMapRouting) {
  for (const RoutingCase& c : RoutingCases()) {
    SCOPED_TRACE(c.name);
    // A fresh dialog for each case, so that focus, text and selections left by one action cannot
    // influence the next.
    CTestDialog dialog;
    bool stillShown = false;
    INT_PTR result = Run(dialog, {[&](DialogDriver& d) {
                           // Drops what was recorded while the dialog was being set up; only the
                           // calls made by the action are compared.
                           dialog.m_calls.clear();
                           c.act(d, dialog);
                           // Taken before the Escape, which would end the dialog anyway. This is
                           // what shows that the action itself, IDOK included, left it open.
                           stillShown = d.Visible() && !d.Ended();
                           d.Escape();
                         }});
    EXPECT_EQ(WithoutKeepFocus(dialog.m_calls), c.calls);
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(result, IDCANCEL);
  }
}

// A dialog whose map handles nothing: IDOK ends it with IDOK through OnOK.
class CPlainDialog : public CAcUiDialog {
 public:
  CPlainDialog() : CAcUiDialog(100) {}
};

// With no handler of its own, IDOK falls through to the base class and ends the dialog.
// CTestDialog differs: its handler only records "ok" and the dialog stays.
TEST_F(DialogTest, EndingByCommand) {
  struct Case {
    const char* name;
    std::function<void(DialogDriver&)> act;
    INT_PTR result;
  } cases[] = {
      {"close button", [](DialogDriver& d) { d.Close(); }, IDCANCEL},
      {"Escape", [](DialogDriver& d) { d.Escape(); }, IDCANCEL},
      {"IDOK without a handler",
       [](DialogDriver& d) {
         SendMessageW(d.Dialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
       },
       IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlainDialog dialog;
    EXPECT_EQ(Run(dialog, {c.act}), c.result);
    // Running out of steps also answers IDCANCEL, so the result alone would not prove that the
    // close button or Escape did the work.
    EXPECT_FALSE(m_frontEnd.RanOutOfSteps());
  }
}

// The second step is the proof: had Enter ended the dialog, that step would not run and shown
// would stay false.
TEST_F(DialogTest, EnterWithoutHandlerNeitherEndsNorClosesThePalette) {
  CPlainDialog dialog;
  bool shown = false;
  Run(dialog, {[&](DialogDriver& d) { d.Enter(); },
               [&](DialogDriver& d) {
                 shown = d.Visible();
                 d.Escape();
               }});
  EXPECT_TRUE(shown);
}

TEST_F(DialogTest, RunningOutOfStepsCancels) {
  CTestDialog dialog;
  EXPECT_EQ(Run(dialog, {}), IDCANCEL);
  EXPECT_TRUE(m_frontEnd.RanOutOfSteps());
}

// 130 to 132 form one group and 133 to 135 the other, starting at 131 and 135. Clicking 133 thus
// unchecks 135 and leaves 131 alone.
TEST_F(DialogTest, AutomaticRadiosKeepToTheirGroup) {
  struct Case {
    int click;
    std::vector<int> checked;  // of 130 to 135 afterwards
  } cases[] = {
      {130, {130, 135}}, {131, {131, 135}}, {132, {132, 135}},
      {133, {131, 133}}, {134, {131, 134}}, {135, {131, 135}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("click " + std::to_string(c.click));
    CTestDialog dialog;
    std::vector<int> checked;
    Run(dialog, {[&](DialogDriver& d) {
          d.Click(c.click);
          for (int id = 130; id <= 135; ++id)
            if (d.State(id).check == BST_CHECKED) checked.push_back(id);
          // The ids in checked ascend with one from each group, so the second entry belongs to 133
          // to 135.
          EXPECT_EQ(dialog.GetCheckedRadioButton(133, 135), c.checked[1]);
          d.Escape();
        }});
    EXPECT_EQ(checked, c.checked);
  }
}

// An editor command hides the dialog while DoModal is still running. The cases differ in how the
// command ends, which decides whether the dialog and its focus come back.
TEST_F(DialogTest, EditorCommandsHideAndShowTheDialog) {
  struct Case {
    const char* name;
    std::function<void(CTestDialog&)> end;
    bool shownAfter;
  } cases[] = {
      {"complete", [](CTestDialog& t) { t.CompleteEditorCommand(TRUE); }, true},
      {"cancel", [](CTestDialog& t) { t.CancelEditorCommand(); }, true},
      {"complete without restoring", [](CTestDialog& t) { t.CompleteEditorCommand(FALSE); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestDialog dialog;
    bool hiddenInside = false;
    bool refusedInside = false;
    bool shownAfter = false;
    int focusAfter = -1;
    // Runs inside the "=" handler, which the Enter of the first step reaches. The dialog is
    // therefore hidden and shown again in the middle of a step.
    dialog.m_onEquals = [&](CTestDialog& t) {
      t.BeginEditorCommand();
      // A second driver on the same window, since the one given to the step is out of reach in the
      // hook.
      DialogDriver inside(t.m_hWnd);
      hiddenInside = !t.IsWindowVisible() && GetFocus() == nullptr;
      // 104 is a pad button that takes clicks while the dialog is shown, so the refusal comes from
      // its being hidden.
      refusedInside = !inside.Click(104);
      c.end(t);
      shownAfter = t.IsWindowVisible();
      focusAfter = inside.FocusId();
    };
    HeadlessFrontEnd::Step press = [](DialogDriver& d) {
      d.Paste(101, L"=a");
      d.Enter();
    };
    Run(dialog, {press, [](DialogDriver& d) { d.Escape(); }});
    EXPECT_TRUE(hiddenInside);
    EXPECT_TRUE(refusedInside) << "a hidden dialog takes no clicks";
    EXPECT_EQ(shownAfter, c.shownAfter);
    if (c.shownAfter) {
      EXPECT_EQ(focusAfter, 101) << "the focus comes back where it was";
      EXPECT_EQ(m_frontEnd.Events(), (std::vector<std::wstring>{L"shown 100", L"hidden 100",
                                                                L"shown 100", L"hidden 100"}));
    }
    // Clears events and leftover steps, or the second case would see eight events instead of four.
    // Assigning keeps the object itself in place, which m_scope still refers to.
    m_frontEnd = HeadlessFrontEnd();
  }
}

// The command is neither completed nor cancelled before EndDialog. The only "hidden" event comes
// from BeginEditorCommand, and ending an already hidden dialog adds none.
TEST_F(DialogTest, OkInsideAnEditorCommandEndsTheDialog) {
  CTestDialog dialog;
  dialog.m_onEquals = [](CTestDialog& t) {
    t.BeginEditorCommand();
    t.EndDialog(IDOK);
  };
  EXPECT_EQ(Run(dialog, {[](DialogDriver& d) { d.Click(102); }}), IDOK);
  EXPECT_FALSE(m_frontEnd.RanOutOfSteps());
  EXPECT_EQ(m_frontEnd.Events(), (std::vector<std::wstring>{L"shown 100", L"hidden 100"}));
}

TEST_F(DialogTest, KeepFocusAnswerDecidesWhereTheFocusStays) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keeps" : "lets go");
    CTestDialog dialog;
    dialog.m_keepFocus = keep;
    // Starts at -1 because 0 is a real answer, meaning that no control has the focus.
    int focus = -1;
    // The first step does nothing. The focus is read in the second, after the front end has gone
    // through a complete step and asked its question.
    Run(dialog, {[](DialogDriver&) {},
                 [&](DialogDriver& d) {
                   focus = d.FocusId();
                   d.Escape();
                 }});
    EXPECT_EQ(focus, keep ? 101 : 0);
    EXPECT_NE(std::find(dialog.m_calls.begin(), dialog.m_calls.end(), "keepfocus"),
              dialog.m_calls.end());
  }
}

TEST_F(DialogTest, FontsKeepTheirLogicalDescription) {
  CTestDialog dialog;
  // Declared outside the step because the edit control refers to this very object after SetFont,
  // as GetFont shows. It has to outlive the dialog and is deleted only afterwards.
  CFont enlarged;
  Run(dialog, {[&](DialogDriver& d) {
        CFont* current = dialog.m_editInput.GetFont();
        ASSERT_NE(current, nullptr);
        LOGFONT font{};
        ASSERT_EQ(current->GetLogFont(&font), static_cast<int>(sizeof(LOGFONT)));
        EXPECT_EQ(std::wstring(font.lfFaceName), L"Tahoma");
        EXPECT_EQ(font.lfHeight, -11) << "8 points at 96 dpi";
        // The height is negative because it counts character height rather than cell height. -11 *
        // 1.5 is -16.5, and the cast cuts towards zero, giving the -16 expected below.
        font.lfHeight = static_cast<LONG>(font.lfHeight * 1.5);
        ASSERT_TRUE(enlarged.CreateFontIndirect(&font));
        EXPECT_FALSE(enlarged.CreateFontIndirect(&font)) << "a CFont holds one font";
        dialog.m_editInput.SetFont(&enlarged);
        EXPECT_EQ(dialog.m_editInput.GetFont(), &enlarged);
        EXPECT_EQ(d.State(101).font.lfHeight, -16);
        EXPECT_EQ(d.State(123).font.lfHeight, -11) << "the other controls keep the dialog font";
        d.Escape();
      }});
  // The handle is copied first, since the CFont gives it up in DeleteObject. Both queries then
  // answer 0 bytes: one for the dead handle, one for the emptied object.
  HFONT handle = enlarged;
  EXPECT_TRUE(enlarged.DeleteObject());
  LOGFONT after{};
  EXPECT_EQ(GetObjectW(handle, static_cast<int>(sizeof(after)), &after), 0);
  EXPECT_EQ(enlarged.GetLogFont(&after), 0);
}

// The calls build on each other: text, caret and limit carry over from line to line, so inserting
// or reordering one changes the later expectations.
TEST_F(DialogTest, EditSelectionCaretAndLimit) {
  CTestDialog dialog;
  Run(dialog, {[&](DialogDriver& d) {
        CEdit& edit = dialog.m_editInput;
        edit.SetWindowText(L"hello");
        EXPECT_EQ(edit.LineLength(), 5);
        int start = -1, end = -1;
        edit.GetSel(start, end);
        EXPECT_EQ(start, 0) << "setting the text puts the caret first";
        // An end of -1 stands for the end of the text. From 5 it leaves a bare caret after
        // "hello"; from 0, as further down, it selects the whole text.
        edit.SetSel(edit.LineLength(), -1);
        edit.GetSel(start, end);
        EXPECT_EQ(start, 5);
        EXPECT_EQ(end, 5);
        d.Type(101, L"!");
        EXPECT_EQ(d.State(101).text, L"hello!");
        edit.SetSel(0, -1);
        d.Type(101, L"x");
        EXPECT_EQ(d.State(101).text, L"x") << "typing replaces the selection";
        edit.SetSel(0, 1);
        edit.ReplaceSel(L"ab");
        EXPECT_EQ(d.State(101).text, L"ab");
        // The caret stands after "ab", so of "cdef" only the "c" fits within three characters.
        edit.SetLimitText(3);
        d.Type(101, L"cdef");
        EXPECT_EQ(d.State(101).text, L"abc") << "typing stops at the limit";
        edit.SetWindowText(L"abcdef");
        EXPECT_EQ(d.State(101).text, L"abcdef") << "the program is not held to the limit";
        // Zero lifts the limit of 3 again, so it has no part in the remaining checks.
        edit.SetLimitText(0);
        // Puts the caret at 6, beyond the one-character text that follows. The caret goes back to
        // 0, which is why the "y" lands in front of the "x".
        edit.SetSel(6, 6);
        edit.SetWindowText(L"x");
        edit.GetSel(start, end);
        EXPECT_EQ(start, 0) << "a shorter text leaves no selection beyond its end";
        EXPECT_EQ(end, 0);
        d.Type(101, L"y");
        EXPECT_EQ(d.State(101).text, L"yx");
        d.Escape();
      }});
}

TEST_F(DialogTest, ScrollingTheCaretIntoView) {
  CTestDialog dialog;
  Run(dialog, {[&](DialogDriver& d) {
        CEdit& edit = dialog.m_editInput;
        edit.SetWindowText(std::wstring(200, L'7').c_str());
        EXPECT_EQ(d.State(101).firstVisible, 0);
        // The third argument is "no scroll": the caret moves to the end but the view stays. The
        // call after it leaves the argument out and does scroll.
        edit.SetSel(200, 200, TRUE);
        EXPECT_EQ(d.State(101).firstVisible, 0) << "no scrolling asked";
        edit.SetSel(200, 200);
        int first = d.State(101).firstVisible;
        // How far the text scrolls depends on character and box widths, so only the bounds are
        // checked: some digits are hidden on the left and some remain in view.
        EXPECT_GT(first, 0);
        EXPECT_LT(first, 200);
        edit.SetSel(0, 0);
        EXPECT_EQ(d.State(101).firstVisible, 0);
        d.Escape();
      }});
}

TEST_F(DialogTest, SortedListAndSelectionBounds) {
  CTestDialog dialog;
  Run(dialog, {[&](DialogDriver& d) {
        CComboBox& list = dialog.m_comboDecimals;
        list.ResetContent();
        // AddString answers the index where the item landed. "a" goes in before "b" at 0, and "C"
        // comes last at 2 because the order ignores case; by character code it would be first.
        EXPECT_EQ(list.AddString(L"b"), 0);
        EXPECT_EQ(list.AddString(L"a"), 0);
        EXPECT_EQ(list.AddString(L"C"), 2);
        EXPECT_EQ(d.State(140).items, (std::vector<std::wstring>{L"a", L"b", L"C"}));
        EXPECT_EQ(list.SetCurSel(1), 1);
        CString item;
        list.GetLBText(1, item);
        EXPECT_EQ(item, L"b");
        // An index past the end not only fails but also clears the selection made above, as
        // GetCurSel then shows.
        EXPECT_EQ(list.SetCurSel(9), CB_ERR);
        EXPECT_EQ(list.GetCurSel(), CB_ERR);
        EXPECT_EQ(list.GetCount(), 3);
        EXPECT_FALSE(d.Choose(140, 3)) << "no fourth item";
        EXPECT_FALSE(d.ChooseText(140, L"z"));
        d.Escape();
      }});
}

// The status converts to false and carries a message naming the control. Text and selection are
// copied beforehand to prove that nothing moved.
TEST_F(DialogTest, ActionsOnTheWrongKindOfControlAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<cad::ui::ActionStatus(DialogDriver&)> action;
    std::wstring message;
  };
  const Case cases[] = {
      {"typing into a list", [](DialogDriver& d) { return d.Type(140, L"7"); },
       L"control 140 is not an edit box"},
      {"pasting into a list", [](DialogDriver& d) { return d.Paste(140, L"7"); },
       L"control 140 is not an edit box"},
      {"choosing in an edit box", [](DialogDriver& d) { return d.Choose(101, 0); },
       L"control 101 is not a list"},
      {"choosing text in an edit box", [](DialogDriver& d) { return d.ChooseText(101, L"2"); },
       L"control 101 is not a list"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CTestDialog dialog;
    Run(dialog, {[&](DialogDriver& d) {
          const ControlState edit = d.State(101);
          const ControlState list = d.State(140);
          const cad::ui::ActionStatus status = test.action(d);
          EXPECT_FALSE(status);
          EXPECT_EQ(status.message, test.message);
          EXPECT_EQ(d.State(101).text, edit.text);
          EXPECT_EQ(d.State(140).curSel, list.curSel);
          d.Escape();
        }});
    // m_calls is not cleared in this test, so opening the dialog must not record a command either.
    EXPECT_EQ(WithoutKeepFocus(dialog.m_calls), std::vector<std::string>{});
  }
}

TEST_F(DialogTest, MovingAndResizing) {
  CTestDialog dialog;
  Run(dialog, {[&](DialogDriver& d) {
        RECT window;
        dialog.GetWindowRect(&window);
        RECT frame;
        dialog.GetDlgItem(100)->GetWindowRect(&frame);
        // The strip between the lower edge of control 100 and that of the window. Taking it off
        // the height makes both edges meet, and adding it back restores the old size.
        LONG cut = window.bottom - frame.bottom;
        dialog.MoveWindow(window.left, window.top, window.right - window.left,
                          window.bottom - window.top - cut);
        RECT folded = d.WindowRect();
        EXPECT_EQ(folded.bottom, frame.bottom);
        EXPECT_FALSE(d.State(130).reachable) << "below the window's edge";
        EXPECT_TRUE(d.State(103).reachable);
        EXPECT_TRUE(d.State(101).reachable);
        EXPECT_FALSE(d.Click(130));
        dialog.MoveWindow(window.left, window.top, window.right - window.left,
                          folded.bottom - folded.top + cut);
        EXPECT_EQ(d.WindowRect().bottom, window.bottom);
        EXPECT_TRUE(d.State(130).reachable);

        // Frame was measured in screen coordinates before the folding. It still holds because the
        // window is back at its old place and size. ScreenToClient converts in place, hence the
        // copy.
        RECT inClient = frame;
        dialog.ScreenToClient(&inClient);
        EXPECT_EQ(inClient.left, frame.left - d.ClientRect().left);
        EXPECT_EQ(inClient.top, frame.top - d.ClientRect().top);
        dialog.GetDlgItem(104)->MoveWindow(0, 0, 10, 10);
        EXPECT_EQ(d.State(104).rect.left, d.ClientRect().left)
            << "a child moves in client coordinates";
        d.Escape();
      }});
}

// IsKindOf climbs the base classes. CEdit is also a CWnd but lies on another branch, so it does
// not match.
TEST_F(DialogTest, RunTimeClasses) {
  CTestDialog dialog;
  EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CAcUiDialog)));
  EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CAdUiBaseDialog)));
  EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CDialog)));
  EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(dialog.IsKindOf(RUNTIME_CLASS(CEdit)));
  EXPECT_STREQ(dialog.GetRuntimeClass()->m_lpszClassName, "CTestDialog");
}

// Binds a member to an id that template 100 does not contain, to bring about a failed binding.
class CBadBindDialog : public CAcUiDialog {
 public:
  CBadBindDialog() : CAcUiDialog(100) {}
  CEdit m_missing;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 999, m_missing); }
};

TEST_F(DialogTest, MissingTemplateOrControlIsReported) {
  CAcUiDialog missing(4242);
  // No steps are queued, as DoModal gives up before there is a window to drive.
  EXPECT_EQ(missing.DoModal(), -1);
  ASSERT_EQ(m_frontEnd.Reports().size(), 1u);
  EXPECT_NE(m_frontEnd.Reports()[0].find(L"4242"), std::wstring::npos);

  CBadBindDialog bad;
  // A failed binding is reported but does not stop the dialog: it opens and takes the Escape. Its
  // report is the second, as the first one is still in the list.
  EXPECT_EQ(Run(bad, {[](DialogDriver& d) { d.Escape(); }}), IDCANCEL);
  ASSERT_EQ(m_frontEnd.Reports().size(), 2u);
  EXPECT_NE(m_frontEnd.Reports()[1].find(L"dialog 100 has no control 999"), std::wstring::npos);
  EXPECT_EQ(bad.m_missing.m_hWnd, nullptr);
  // The member has no window, so setting its text has no effect and the length stays 0.
  bad.m_missing.SetWindowText(L"harmless");
  EXPECT_EQ(bad.m_missing.GetWindowTextLength(), 0);
}

TEST_F(DialogTest, ModulesJoinAndLeaveTheResourceChain) {
  // The struct's own address serves as the module handle, which makes it unique. Being static, it
  // stays valid as long as the chain may refer to it.
  static AFX_EXTENSION_MODULE other = {};
  HMODULE handle = reinterpret_cast<HMODULE>(&other);
  ASSERT_TRUE(AfxInitExtensionModuleScript(
      other, handle,
      u8"200 DIALOGEX 0,0,40,20\nCAPTION \"other\"\nBEGIN\nPUSHBUTTON \"a\",1,1,1,10,10\nEND\n"));
  EXPECT_FALSE(AfxInitExtensionModuleScript(other, nullptr, nullptr))
      << "a module needs its handle";
  // The pointer is not kept because the object links itself into the chain when constructed.
  // AfxTermExtensionModule below takes the module out again.
  new CDynLinkLibrary(other);

  // Names no module, so the search goes along the chain and finds 200 in the module just added.
  // Button 1 has the id of IDOK, and clicking it ends the dialog.
  CAcUiDialog fromChain(200);
  std::wstring title;
  Run(fromChain, {[&](DialogDriver& d) {
        title = d.Title();
        d.Click(1);
      }});
  EXPECT_EQ(title, L"other");

  // Template 100 exists in the test resources but not in this module, and naming a module rules
  // out looking elsewhere.
  CAcUiDialog wrongModule(100, nullptr, handle);
  EXPECT_EQ(wrongModule.DoModal(), -1) << "a named module is the only one searched";

  AfxTermExtensionModule(other);
  CAcUiDialog gone(200);
  EXPECT_EQ(gone.DoModal(), -1);
  // Removing the module must leave the other resources alone: template 100 can still be opened.
  CTestDialog stays;
  EXPECT_EQ(Run(stays, {[](DialogDriver& d) { d.Escape(); }}), IDCANCEL);
}

// The script breaks off after the dialog's header. Initialisation still answers true, and the
// error is reported by the time the module has joined, before a dialog is asked for.
TEST_F(DialogTest, UnreadableModuleResourcesAreReported) {
  static AFX_EXTENSION_MODULE broken = {};
  ASSERT_TRUE(AfxInitExtensionModuleScript(broken, reinterpret_cast<HMODULE>(&broken),
                                           u8"#line 1 \"bad.rc\"\n300 DIALOGEX 0,0\n"));
  new CDynLinkLibrary(broken);
  ASSERT_EQ(m_frontEnd.Reports().size(), 1u);
  EXPECT_NE(m_frontEnd.Reports()[0].find(L"bad.rc:1"), std::wstring::npos)
      << "names the file and line";
  CAcUiDialog none(300);
  EXPECT_EQ(none.DoModal(), -1);
  // Takes the module off the chain, which outlives this test, so that later tests do not search
  // it.
  AfxTermExtensionModule(broken);
}

}  // namespace
