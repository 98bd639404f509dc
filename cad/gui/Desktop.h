// The desktop front end of the stand-in host: the main window (drawing view, command
// line, menus, tabs), the palette drawn from its dialog's windows, and the input they
// give. The window reaches the host only as a user does: lines through the console's
// input source (typed lines, points "x,y" from clicks, cursor moves "~x,y" in a drag,
// Enter, Escape) and the window system's control actions on a shown dialog.
//
// The host's command loop keeps its shape: whenever it waits for a line (or a modal
// dialog for an action), the window's events are processed in a nested loop until the
// user gives one; no second thread touches the database.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cad/editor/Console.h"
#include "cad/ui/FrontEnd.h"

class QApplication;

namespace cad::gui {

class MainWindow;
class PaletteFrontEnd;
class PaletteWindow;
class TranscriptBuffer;

class Desktop {
 public:
  // What a line given to the host is, for its echo in the transcript.
  enum class LineKind { kTyped, kPoint, kCursor, kCancel };

  // Opens the window over the host's console and window system (a QApplication must
  // exist). The console reads from the window and writes its transcript there; the
  // palette front end is installed. The destructor gives the console back standard
  // input and output and uninstalls the front end.
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // For the program: checks that a window can open (a display Qt can connect to), makes
  // the QApplication (named programName; the program's own options are not Qt's) and the
  // Desktop. Null and *why when it cannot.
  static std::unique_ptr<Desktop> OpenForProgram(char* programName, std::string* why);

  MainWindow& Window() { return *m_window; }
  // The whole transcript so far (UTF-8), as the pane shows it.
  std::string Transcript() const;

  // Tests: steps run one at a time whenever the host waits, after the pending events
  // were processed; when they have run out, the input ends (the command prompt ends the
  // run, an inner prompt is cancelled, a dialog is closed).
  void Then(std::function<void()> step);
  std::size_t PendingSteps() const { return m_steps.size(); }

  // Gives the host a line (when it waits; a cursor move replaces a move not yet read).
  void Give(const std::string& line, LineKind kind);
  // Gives several lines to the command prompt at once (a menu item: a command and its
  // answers); refused (false) unless the command prompt is waiting.
  bool RunCommand(const std::vector<std::string>& lines);
  // True while the host waits for a line from the console (not for a dialog).
  bool WaitingForLine() const { return m_waitingForLine; }
  // True when a line was given that the host has not read yet.
  bool LineGiven() const { return !m_pending.empty(); }
  // True while the command prompt waits and no dialog is shown.
  bool AtCommandPrompt() const;
  // True while a modal dialog is shown and takes the input.
  bool DialogShown() const;
  // The window of the dialog shown now; null when none.
  PaletteWindow* ShownDialog() const;

  // The window was asked to close: active commands are cancelled, then QUIT runs.
  void RequestClose() { m_closeRequested = true; }
  bool CloseRequested() const { return m_closeRequested; }

  // Host side: waits for one round of events (or one test step). False when the input
  // has ended.
  bool WaitOnce();
  // Called when the host starts waiting: the transcript, the view, the title, tabs and
  // menus show the state now.
  void Refresh();
  // Used by the input source.
  bool NextLine(std::string& line);

 private:
  struct Pending {
    std::string text;
    LineKind kind;
  };

  std::unique_ptr<QApplication> m_ownApplication;  // first: it outlives the widgets
  std::unique_ptr<TranscriptBuffer> m_transcript;
  std::unique_ptr<std::ostream> m_out;
  std::unique_ptr<MainWindow> m_window;
  std::unique_ptr<PaletteFrontEnd> m_frontEnd;
  std::unique_ptr<cad::ui::ScopedFrontEnd> m_installed;
  std::deque<Pending> m_pending;
  std::deque<std::function<void()>> m_steps;
  bool m_stepped = false;  // tests: steps were given, so running out ends the input
  bool m_ended = false;
  bool m_waitingForLine = false;
  bool m_closeRequested = false;
};

}  // namespace cad::gui

// The program's way in, as it loads this library only for a desktop run: OpenForProgram
// as a plain function that gives up the Desktop (null and *why when it cannot), and the
// deletion of what it gave.
extern "C" cad::gui::Desktop* TallymereOpenDesktop(char* programName, std::string* why);
extern "C" void TallymereCloseDesktop(cad::gui::Desktop* desktop);
