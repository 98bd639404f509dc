// The main window's menus, tabs, title and closing: menu items type their commands at the
// command prompt only, tabs switch drawings with SWITCH, the title marks a changed
// drawing, and closing the window cancels the active command and runs QUIT, whose Cancel
// keeps the window open.
#include <QAction>
#include <QTest>

#include "cad/gui/CommandPane.h"
#include "cad/gui/MainWindow.h"
#include "tests/cad/gui/GuiFixture.h"

namespace {

using MainWindowTest = GuiFixture;

TEST_F(MainWindowTest, ClosingCancelsTheCommandThenAsksQuitsQuestions) {
  ASSERT_TRUE(OpenExample());
  MakeWindow();
  cad::gui::MainWindow& window = m_desktop->Window();
  bool openAfterCancel = false;
  bool newDisabledInCommand = false;
  Then([&] { TypeLine("ERASE"); });
  Then([&] { ClickAt(41, -6); });  // on the text 3250
  Then([&] { ClickAt(0, 0, Qt::RightButton); });
  Then([&] {
    EXPECT_TRUE(window.windowTitle().startsWith("schedule.dxf*"))
        << window.windowTitle().toStdString();
    window.close();
  });
  Then([&] { TypeLine("C"); });  // Save changes? Cancel
  Then([&] {
    openAfterCancel = window.isVisible();
    TypeLine("LIST");
  });
  Then([&] {
    newDisabledInCommand = !window.FindAction("&New")->isEnabled();
    window.close();  // at Select objects:
  });
  Then([&] { TypeLine("N"); });  // Save changes? No: the program ends
  RunHost();
  EXPECT_TRUE(openAfterCancel);
  EXPECT_TRUE(newDisabledInCommand);
  const std::string transcript = m_desktop->Transcript();
  EXPECT_NE(transcript.find(
                "Command: QUIT\nSave changes to schedule.dxf? [Yes/No/Cancel] <Y>: C\nCommand: "),
            std::string::npos)
      << transcript;
  EXPECT_NE(
      transcript.find("Select objects: *Cancel*\nCommand: QUIT\nSave changes to schedule.dxf?"),
      std::string::npos)
      << transcript;
}

// The input line's history (Up, Down) and Enter alone, which repeats the last command.
TEST_F(MainWindowTest, HistoryAndEnterRepeat) {
  ASSERT_TRUE(OpenExample());
  MakeWindow();
  QLineEdit& input = m_desktop->Window().Pane().Input();
  QString recalled;
  Then([&] { TypeLine("DOCS"); });
  Then([&] { TypeLine("HELP"); });
  Then([&] {
    QTest::keyClick(&input, Qt::Key_Up);
    QTest::keyClick(&input, Qt::Key_Up);
    recalled = input.text();  // DOCS
    QTest::keyClick(&input, Qt::Key_Down);
    QTest::keyClick(&input, Qt::Key_Return);  // HELP again
  });
  Then([&] { TypeLine(""); });  // Enter alone: HELP once more
  RunHost();
  EXPECT_EQ(recalled, "DOCS");
  const std::string transcript = m_desktop->Transcript();
  EXPECT_EQ(CountOf(transcript, "Command: HELP\n"), 2) << transcript;
  EXPECT_NE(transcript.find("Command: \n"), std::string::npos) << transcript;
}

TEST_F(MainWindowTest, MenuNewAndTabsSwitchDrawings) {
  ASSERT_TRUE(OpenExample());
  MakeWindow();
  cad::gui::MainWindow& window = m_desktop->Window();
  Then([&] {
    QAction* item = window.FindAction("&New");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
  });
  Then([&] {
    ASSERT_EQ(window.Tabs().count(), 2);
    EXPECT_EQ(window.Tabs().currentIndex(), 1);
    EXPECT_EQ(m_documents.IndexOf(m_documents.Current()), 1u);
    window.Tabs().setCurrentIndex(0);
  });
  Then([&] {
    EXPECT_EQ(m_documents.IndexOf(m_documents.Current()), 0u);
    EXPECT_EQ(window.Tabs().tabText(0), "schedule.dxf");
  });
  RunHost();
  EXPECT_NE(m_desktop->Transcript().find("Command: NEW\nCommand: SWITCH\n"), std::string::npos)
      << m_desktop->Transcript();
}

// Edit -> Undo and Redo take the last command back and do it again, as U and REDO do.
TEST_F(MainWindowTest, EditUndoAndRedoTakeTheLastCommandBackAndAgain) {
  ASSERT_TRUE(OpenExample());
  MakeWindow();
  cad::gui::MainWindow& window = m_desktop->Window();
  std::size_t afterErase = 0;
  std::size_t afterUndo = 0;
  Then([&] { TypeLine("ERASE"); });
  Then([&] { ClickAt(41, -6); });  // on the text 3250
  Then([&] { ClickAt(0, 0, Qt::RightButton); });
  Then([&] {
    afterErase = TextsAtX(40).size();
    window.FindAction("&Undo")->trigger();
  });
  Then([&] {
    afterUndo = TextsAtX(40).size();
    window.FindAction("&Redo")->trigger();
  });
  RunHost();
  EXPECT_EQ(afterErase, 7u);
  EXPECT_EQ(afterUndo, 8u);
  EXPECT_EQ(TextsAtX(40).size(), 7u);
  const std::string transcript = m_desktop->Transcript();
  EXPECT_NE(transcript.find("Command: U\nUndone: ERASE\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("Command: REDO\nRedone: ERASE\n"), std::string::npos) << transcript;
}

}  // namespace
