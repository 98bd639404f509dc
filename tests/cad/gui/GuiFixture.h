// The desktop window in the test process, offscreen, over the real host with the module
// of this build loaded: a copy of the example drawing open, and helpers that act as a
// user does (QTest mouse and key events on the real widgets) from steps the window runs
// whenever the host waits.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPointF>

#include <gtest/gtest.h>

#include "cad/docs/DocumentManager.h"
#include "cad/gui/Desktop.h"
#include "cad/modules/ModuleLoader.h"
#include "tests/support/ModuleFixture.h"

namespace cad::gui {
class DrawingView;
class PaletteWindow;
}  // namespace cad::gui

class GuiFixture : public testing::Test {
 protected:
  GuiFixture();
  ~GuiFixture() override;

  // Opens the example drawing (a copy) and loads the module; false with a failure.
  bool OpenExample();
  bool LoadModule();
  // Makes the window; it shows the current drawing at its extents.
  void MakeWindow();

  cad::gui::DrawingView& View();
  // The palette shown now; null (and a failure) when none is shown.
  cad::gui::PaletteWindow* Palette();
  QPoint Pixel(double x, double y);

  // Steps for the waits of the host, in order.
  void Then(std::function<void()> step) { m_desktop->Then(std::move(step)); }
  void TypeLine(const QString& text);
  void ClickAt(double x, double y, Qt::MouseButton button = Qt::LeftButton);
  void MoveTo(double x, double y);
  // Press at one drawing point, move, release at the other.
  void DragBox(double x1, double y1, double x2, double y2);
  void ClickControl(int id);
  // Runs the command prompt until the steps run out.
  void RunHost();

  // The strings of the model space's texts at that x (to a quarter unit: clicked points
  // are whole pixels) in the schedule's rows (below its header row, above its total
  // row), from top to bottom.
  std::vector<std::string> TextsAtX(double x);
  QImage GrabView();

  std::filesystem::path m_dir;
  cad::docs::DocumentManager m_documents;
  cad::modules::ModuleLoader m_loader;
  std::unique_ptr<cad::gui::Desktop> m_desktop;
};
