// The main window: the open drawings as tabs over the drawing view, the command line
// under it, the cursor's drawing coordinates in the status bar, and the menus. A menu
// item that starts a command types it (and its answers) at the command prompt, so it is
// enabled only while the command prompt waits; File → Open and Save As ask for the path
// with the system's file dialog and then run OPEN or SAVEAS with it. Closing the window
// cancels the active commands and runs QUIT, whose questions may keep it open.
#pragma once

#include <string>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>

namespace cad::gui {

class CommandPane;
class Desktop;
class DrawingView;

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(Desktop& desktop);

  DrawingView& View() { return *m_view; }
  CommandPane& Pane() { return *m_pane; }
  QTabBar& Tabs() { return *m_tabs; }
  // The menu item with that text (with its mnemonic "&"), for tests; null when none.
  QAction* FindAction(const QString& text) const;

  // Shows the new transcript text and the host's state now: title, tabs, menus, view.
  void Refresh(const std::string& newTranscript);
  // Whether the window may really close now (the host has ended).
  void AllowClose() { m_closing = true; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, const QString& text, std::vector<std::string> lines,
                      const QKeySequence& shortcut = {});
  void OpenFile();
  void SaveAs();
  void RememberRecent();
  void FillRecent();

  Desktop& m_desktop;
  QTabBar* m_tabs;
  DrawingView* m_view;
  CommandPane* m_pane;
  QLabel* m_coordinates;
  QMenu* m_recent;
  std::vector<QAction*> m_commandActions;  // enabled only at the command prompt
  bool m_syncingTabs = false;
  bool m_closing = false;
};

}  // namespace cad::gui
