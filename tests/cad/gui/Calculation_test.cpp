// A whole `=a*b/1000` run through the window on the example drawing, in each output mode:
// the palette's pad and "=" clicked, the variables' columns caught by a window drag and a
// crossing drag in the view, the results written, placed by the jig with the mouse, or
// into texts picked in the view.
#include <string>
#include <vector>

#include <QTest>

#include "cad/editor/Console.h"
#include "cad/editor/DragRecorder.h"
#include "cad/editor/PointerInput.h"
#include "cad/gui/PaletteFrontEnd.h"
#include "resources/resource.h"
#include "tests/cad/gui/GuiFixture.h"

namespace {

// The example's rows: 单根长 × 根数 / 1000, with the two decimal places the × pad sets.
const std::vector<std::string> kResults = {"78.00", "89.60",  "133.60", "72.00",
                                           "58.80", "120.00", "29.00",  "33.00"};
const std::vector<std::string> kLengths = {"3250", "5600", "4175", "6000",
                                           "7350", "1250", "2900", "1500"};
const std::vector<std::string> kCounts = {"24", "16", "32", "12", "8", "96", "10", "22"};

using CalculationTest = GuiFixture;

TEST_F(CalculationTest, EachOutputModeThroughTheWindow) {
  enum class Mode { kNew, kModify, kAuto };
  struct Case {
    const char* name;
    Mode mode;
    int radio;
    double resultX;  // where the results end up
  };
  const Case cases[] = {
      {"new", Mode::kNew, IDC_OUT_NEW, 80.0},
      {"modify", Mode::kModify, IDC_OUT_MODIFY, 20.0},
      {"auto", Mode::kAuto, IDC_OUT_AUTO, 70.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy of the example for each mode.
    m_desktop.reset();
    m_loader.UnloadAll();
    m_documents.CloseAll();
    std::filesystem::remove(m_dir / "schedule.dxf");
    ASSERT_TRUE(OpenExample());
    ASSERT_TRUE(LoadModule());
    MakeWindow();

    std::size_t selectedAfterWindow = 0;
    Then([&] { TypeLine("qix_tm"); });
    Then([&] { ClickControl(c.radio); });
    Then([&] { ClickControl(IDC_PAD_MULTIPLY); });
    Then([&] { ClickControl(IDC_EQUALS); });
    // a: a window, dragged left to right around the 单根长 column.
    Then([&] { DragBox(37, -70, 60, -4); });
    Then([&] {
      selectedAfterWindow = cad::editor::ActiveSelection().size();
      EXPECT_EQ(m_desktop->ShownDialog(), nullptr)
          << "the palette hides while the drawing is worked";
      ClickAt(0, 0, Qt::RightButton);
    });
    // b: a crossing, dragged right to left over the 根数 column.
    Then([&] { DragBox(84, -70, 71, -4); });
    Then([&] { ClickAt(0, 0, Qt::RightButton); });
    if (c.mode == Mode::kNew) {
      Then([&] { ClickAt(90, -8); });  // base point
      Then([&] { MoveTo(95, -8); });   // the preview follows
      Then([&] {
        EXPECT_EQ(cad::editor::CurrentPointerRequest().wanted, cad::editor::PointerWanted::kDrag);
        // The move reached the jig, whose preview now stands 5 units right of the texts.
        ASSERT_FALSE(cad::editor::LastDragFrames().empty());
        const cad::editor::DrawnFrame& preview = cad::editor::LastDragFrames().back();
        ASSERT_FALSE(preview.empty());
        ASSERT_FALSE(preview.front().points.empty());
        EXPECT_NEAR(preview.front().points.front().x, 75.0, 0.25);
        ClickAt(100, -8);
      });
    } else if (c.mode == Mode::kModify) {
      Then([&] { DragBox(16, -4, 35, -66); });  // the 直径 column receives the results
      Then([&] { ClickAt(0, 0, Qt::RightButton); });
    }
    // The routed input ended normally: the palette closed and the command prompt waits.
    bool backAtCommand = false;
    Then([&] {
      backAtCommand =
          cad::editor::TheConsole().ReadingCommand() && m_desktop->ShownDialog() == nullptr;
    });
    RunHost();
    EXPECT_TRUE(backAtCommand);

    EXPECT_EQ(selectedAfterWindow, 8u) << "the window drag selected the column";
    EXPECT_EQ(TextsAtX(c.resultX), kResults) << m_desktop->Transcript();
    EXPECT_EQ(TextsAtX(40), kLengths);
    if (c.mode != Mode::kAuto) {
      EXPECT_EQ(TextsAtX(70), kCounts);
    }
    const std::string transcript = m_desktop->Transcript();
    EXPECT_NE(transcript.find(Utf8(u8"请选择变量a的值：Select objects: ")), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("8 found, 8 total"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("\xE2\x94\x8C"), std::string::npos)
        << "no text picture of the palette:\n"
        << transcript;
  }
}

}  // namespace
