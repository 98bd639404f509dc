// The palette as a window: drawn from its dialog's windows in their pixel rectangles, its
// controls worked by mouse and keyboard as the dialog's own actions, the fold button,
// focus in the input line, and the caption's close button.
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>

#include "cad/gui/PaletteFrontEnd.h"
#include "cad/ui/DialogDriver.h"
#include "resources/resource.h"
#include "tests/cad/gui/GuiFixture.h"

namespace {

using PaletteWindowTest = GuiFixture;

int ClientHeight(HWND dialog) {
  const RECT client = cad::ui::DialogDriver(dialog).ClientRect();
  return client.bottom - client.top;
}

TEST_F(PaletteWindowTest, ControlsFoldFocusAndClose) {
  m_documents.NewDrawing();
  ASSERT_TRUE(LoadModule());
  MakeWindow();
  int unfolded = 0;
  int folded = 0;
  bool ended = false;
  Then([&] { TypeLine("qix_tm"); });
  Then([&] {
    cad::gui::PaletteWindow* palette = Palette();
    ASSERT_NE(palette, nullptr);
    cad::ui::DialogDriver driver(palette->Dialog());
    unfolded = palette->height();
    EXPECT_EQ(unfolded, ClientHeight(palette->Dialog()));
    // Each control where the template puts it.
    for (const cad::ui::ControlState& control : driver.Controls()) {
      if (control.id < 0) continue;  // labels without an id
      SCOPED_TRACE(control.id);
      const QRect rect = palette->ControlRect(control.id);
      EXPECT_EQ(rect.width(), control.rect.right - control.rect.left);
      if (control.reachable && control.kind != cad::ui::ControlKind::kGroupBox &&
          control.kind != cad::ui::ControlKind::kStatic) {
        EXPECT_EQ(palette->ControlAt(rect.center()), control.id);
      }
    }
    EXPECT_EQ(driver.FocusId(), IDC_INPUT) << "the input line has the focus";
    QTest::keyClicks(palette, "=1+2");
    QTest::keyClick(palette, Qt::Key_Return);
    EXPECT_EQ(driver.State(IDC_INPUT).text, L"=3");
    QTest::keyClick(palette, Qt::Key_Backspace);
    EXPECT_EQ(driver.State(IDC_INPUT).text, L"=");
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("\xE9\x95\xBF"));  // 长, as an input method gives it
    QCoreApplication::sendEvent(palette, &composed);
    EXPECT_EQ(driver.State(IDC_INPUT).text, L"=\u957F");
    ClickControl(IDC_OUT_NEW);
    EXPECT_EQ(driver.State(IDC_OUT_NEW).check, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(driver.State(IDC_OUT_MODIFY).check, static_cast<UINT>(BST_UNCHECKED));
    ClickControl(IDC_EXPAND);
  });
  Then([&] {
    cad::gui::PaletteWindow* palette = Palette();
    ASSERT_NE(palette, nullptr);
    folded = palette->height();
    EXPECT_EQ(folded, ClientHeight(palette->Dialog())) << "the window follows the dialog's height";
    EXPECT_LT(folded, unfolded);
    ClickControl(IDC_EXPAND);
  });
  Then([&] {
    cad::gui::PaletteWindow* palette = Palette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->height(), unfolded);
    HWND dialog = palette->Dialog();
    palette->close();  // the caption's close button
    ended = cad::ui::DialogDriver(dialog).Ended() || !cad::ui::DialogDriver(dialog).Exists();
  });
  RunHost();
  EXPECT_TRUE(ended);
  EXPECT_GT(folded, 0);
}

}  // namespace
