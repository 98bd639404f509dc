/*
 * Drives the real desktop window with synthetic Qt input and reads the outcome back from the
 * drawing database. The constructor registers the host commands, starts Qt and prepares an empty
 * scratch folder; a test then opens a drawing, calls MakeWindow, queues its steps and calls
 * RunHost, which runs them while the command line waits. The mouse and typing helpers reach
 * widgets through m_desktop, so they work only after MakeWindow. Points are given in drawing units
 * and converted by Pixel under the view's current transform.
 */
#include "tests/cad/gui/GuiFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QTest>

#include "cad/commands/CommandLine.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/editor/Console.h"
#include "cad/gui/CommandPane.h"
#include "cad/gui/DrawingView.h"
#include "cad/gui/MainWindow.h"
#include "cad/gui/PaletteFrontEnd.h"
#include "cad/modules/AppRegistry.h"
#include "cad/program/HostCommandTable.h"
#include "cad/win/Utf8.h"

namespace {

// Qt allows one application object per process, so the first fixture makes it and later ones share
// it. It is never deleted, and argc and argv are static because QApplication keeps referring to
// them for its whole life.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "gui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    // CI has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *application;
}

}  // namespace

GuiFixture::GuiFixture() {
  cad::program::RegisterHostCommands();
  Application();
  m_dir = std::filesystem::path(testing::TempDir()) /
          (std::string("gui_") + testing::UnitTest::GetInstance()->current_test_info()->name());
  // A schedule.dxf left by an earlier run would make copy_file in OpenExample throw.
  std::filesystem::remove_all(m_dir);
  std::filesystem::create_directories(m_dir);
  cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource(""));
}

// The window goes first, while the documents it shows are still there, and the modules unload
// before the drawings close. The registry belongs to the process, not the fixture, so it is
// emptied for the next test.
GuiFixture::~GuiFixture() {
  m_desktop.reset();
  m_loader.UnloadAll();
  m_documents.CloseAll();
  cad::modules::SetCurrentRegistry(cad::modules::AppRegistry());
}

bool GuiFixture::OpenExample() {
  const std::filesystem::path copy = m_dir / "schedule.dxf";
  std::filesystem::copy_file(
      std::filesystem::path(TALLYMERE_SOURCE_DIR) / "examples" / "schedule.dxf", copy);
  std::string error;
  if (m_documents.OpenDrawing(copy.wstring(), error) == nullptr) {
    ADD_FAILURE() << "the example drawing did not open: " << error;
    return false;
  }
  return true;
}

bool GuiFixture::LoadModule() { return LoadBuildModule(m_loader); }

void GuiFixture::MakeWindow() {
  m_desktop = std::make_unique<cad::gui::Desktop>();
  m_desktop->Window().resize(1200, 800);
  // Delivers the resize first, so that ZoomExtents fits the drawing to the final size.
  QCoreApplication::processEvents();
  m_desktop->Refresh();
  View().ZoomExtents();
}

cad::gui::DrawingView& GuiFixture::View() { return m_desktop->Window().View(); }

cad::gui::PaletteWindow* GuiFixture::Palette() {
  cad::gui::PaletteWindow* shown = m_desktop->ShownDialog();
  EXPECT_NE(shown, nullptr) << "no palette is shown";
  return shown;
}

// Rounding to whole pixels moves a click by up to half a pixel each way, which in drawing units
// depends on the zoom.
QPoint GuiFixture::Pixel(double x, double y) {
  return View().Transform().ToScreen(QPointF(x, y)).toPoint();
}

void GuiFixture::TypeLine(const QString& text) {
  QLineEdit& input = m_desktop->Window().Pane().Input();
  QTest::keyClicks(&input, text);
  QTest::keyClick(&input, Qt::Key_Return);
}

void GuiFixture::ClickAt(double x, double y, Qt::MouseButton button) {
  QTest::mouseClick(&View(), button, Qt::NoModifier, Pixel(x, y));
}

void GuiFixture::MoveTo(double x, double y) { QTest::mouseMove(&View(), Pixel(x, y)); }

void GuiFixture::DragBox(double x1, double y1, double x2, double y2) {
  QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, Pixel(x1, y1));
  QTest::mouseMove(&View(), Pixel(x2, y2));
  QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, Pixel(x2, y2));
}

void GuiFixture::ClickControl(int id) {
  cad::gui::PaletteWindow* palette = Palette();
  if (palette == nullptr) return;
  const QRect rect = palette->ControlRect(id);
  // ASSERT returns from this helper only; the step that called it goes on.
  ASSERT_FALSE(rect.isEmpty()) << "no control " << id;
  QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Steps still queued at the end hold expectations that were never checked, so they count as a
// failure.
void GuiFixture::RunHost() {
  cad::commands::RunCommandLine();
  EXPECT_EQ(m_desktop->PendingSteps(), 0u) << "the host ended before every step ran";
}

// Each match is kept as a pair of -y and string, so a plain ascending sort runs from top to
// bottom: rows at y -6 and -14 become 6 and 14. Texts at the same height are ordered by their
// strings.
std::vector<std::string> GuiFixture::TextsAtX(double x) {
  std::vector<std::pair<double, std::string>> found;
  AcDbDatabase* db = m_documents.Current()->database();
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return {};
  for (const AcDbObjectId& id : space->entityIds()) {
    // Skipping erased ids is what lets a count fall after ERASE and rise again after an undo.
    if (id.isErased()) continue;
    AcDbText* text = nullptr;
    if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) continue;
    if (std::fabs(text->position().x - x) < 0.25 && text->position().y < 0 &&
        text->position().y > -70)
      found.emplace_back(-text->position().y, cad::win::EncodeUtf8(text->textStringValue()));
    text->close();
  }
  space->close();
  std::sort(found.begin(), found.end());
  std::vector<std::string> strings;
  for (auto& [y, text] : found) strings.push_back(text);
  return strings;
}

QImage GuiFixture::GrabView() { return View().grab().toImage(); }
