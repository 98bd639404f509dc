// The window system's front end in the desktop window: each modal dialog (the palette)
// is a floating tool window drawn from the dialog's own windows, in their pixel
// rectangles; a click or keystroke on a drawn control is the action the headless driver
// performs on it (DialogDriver). The modal loop waits in the desktop's event loop.
#pragma once

#include <map>
#include <memory>

#include <QWidget>

#include "cad/ui/DialogDriver.h"
#include "cad/ui/FrontEnd.h"

namespace cad::gui {

class Desktop;

// The window of one shown dialog.
class PaletteWindow : public QWidget {
 public:
  PaletteWindow(HWND dialog, QWidget* owner);
  // Shows, hides, resizes and repaints the window as the dialog's state says.
  void Sync();
  HWND Dialog() const { return m_driver.Dialog(); }
  // The control at a point of the window (0: none), for tests and clicks.
  int ControlAt(const QPoint& point) const;
  // Where a control lies in the window (an empty rectangle when it does not exist).
  QRect ControlRect(int id) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Text an input method composed (Chinese typed with a pinyin method, for one).
  void inputMethodEvent(QInputMethodEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPoint ClientOrigin() const;

  cad::ui::DialogDriver m_driver;
};

class PaletteFrontEnd : public cad::ui::FrontEnd {
 public:
  explicit PaletteFrontEnd(Desktop& desktop) : m_desktop(desktop) {}

  void RunModal(HWND dialog) override;
  void VisibilityChanged(HWND dialog, bool visible) override;
  void Report(std::wstring_view message) override;

  // The window of the dialog shown now (the innermost); null when none.
  PaletteWindow* Shown() const;

 private:
  Desktop& m_desktop;
  std::map<HWND, PaletteWindow*> m_windows;
  std::vector<PaletteWindow*> m_stack;
};

}  // namespace cad::gui
