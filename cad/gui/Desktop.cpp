/*
 * Puts a window in place of the console's terminal and runs the Qt event loop from inside the
 * host's reads. When the host wants a line, NextLine refreshes the window, then processes events
 * until Give, RunCommand or a close request has queued one, and returns it after its echo. Host
 * output collects in the transcript buffer, and Refresh passes on the part not yet shown.
 * Everything shares the one queue of pending lines and the waiting flag, and Give drops what
 * arrives while the flag is off. The console must be pointed back at the standard streams before
 * the Desktop's members go.
 */
#include "cad/gui/Desktop.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>
#include <iostream>
#include <streambuf>

#include <QApplication>
#include <QGuiApplication>

#include "cad/gui/MainWindow.h"
#include "cad/gui/PaletteFrontEnd.h"

namespace cad::gui {

// The transcript: what the console writes, kept whole and shown in the pane. After a
// cursor move the host asks the same prompt again; that repeat is dropped, so that a
// drag does not fill the transcript (a terminal user would see each typed move).
class TranscriptBuffer : public std::streambuf {
 public:
  const std::string& Text() const { return m_text; }
  void Append(const std::string& text) { m_text += text; }

  // A cursor move was read: what the host prints before it waits again is the prompt
  // again, unless something else happened.
  void MarkRepeat() {
    // Remembers the unfinished last line, which is the prompt, and where the text ends now. A
    // second call before Settle keeps the first mark.
    if (m_marked) return;
    const std::size_t lineStart = m_text.rfind('\n');
    m_repeat = m_text.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    m_mark = m_text.size();
    m_marked = true;
  }
  void Settle() {
    if (!m_marked) return;
    m_marked = false;
    const std::string after = m_text.substr(m_mark);
    // With "Point: " as the last line, a further "Point: " after the mark is cut off again. Other
    // output stays, and gets a line feed before it if it would otherwise run on behind the prompt.
    if (after == m_repeat) {
      m_text.resize(m_mark);
    } else if (!after.empty() && after.front() != '\n' && !m_repeat.empty()) {
      m_text.insert(m_mark, "\n");
    }
  }
  // The text not yet shown in the pane.
  std::string TakeUnshown() {
    std::string text = m_text.substr(m_shown);
    m_shown = m_text.size();
    return text;
  }

 protected:
  // The buffer has no put area, so single characters arrive here and m_text is current without a
  // flush.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) m_text.push_back(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    m_text.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::string m_text;
  std::size_t m_shown = 0;
  std::string m_repeat;
  std::size_t m_mark = 0;
  bool m_marked = false;
};

namespace {

// The console's input source while the window is open.
class WindowInput : public cad::editor::InputSource {
 public:
  explicit WindowInput(Desktop& desktop) : m_desktop(desktop) {}
  bool NextLine(std::string& line) override {
    if (!m_desktop.NextLine(line)) return false;
    ++m_lines;
    return true;
  }
  bool IsInteractive() const override { return true; }
  std::string Where() const override { return "window:" + std::to_string(m_lines); }

 private:
  Desktop& m_desktop;
  long m_lines = 0;
};

// Whether a QGuiApplication can start here: tried in a child process, because Qt ends
// the process when it cannot connect to its display.
bool WindowCanOpen(int argc, char** argv) {
  // Must run before the parent makes its own application object, as OpenForProgram does.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // A failing probe aborts; this keeps it from leaving a core file, and the redirection below
    // hides its message.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    QGuiApplication probe(argc, argv);
    // Skips destructors and exit handlers, and does not flush the stream buffers copied from the
    // parent, whose text would otherwise appear twice.
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  // An abort ends the child by a signal, so WIFEXITED is false and the answer is no.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Desktop::Desktop()
    : m_transcript(std::make_unique<TranscriptBuffer>()),
      m_out(std::make_unique<std::ostream>(m_transcript.get())) {
  cad::editor::Console& console = cad::editor::TheConsole();
  console.SetSource(std::make_unique<WindowInput>(*this));
  console.SetOutput(*m_out, *m_out);
  m_window = std::make_unique<MainWindow>(*this);
  m_frontEnd = std::make_unique<PaletteFrontEnd>(*this);
  m_installed = std::make_unique<cad::ui::ScopedFrontEnd>(*m_frontEnd);
  m_window->show();
}

Desktop::~Desktop() {
  // Uninstalled first, while the front end and the window it works with still exist.
  m_installed.reset();
  cad::editor::Console& console = cad::editor::TheConsole();
  // The console must let go of m_out and of the WindowInput, which refers to this Desktop, before
  // either becomes invalid.
  console.SetOutput(std::cout, std::cerr);
  console.SetSource(cad::editor::MakeStreamSource(std::cin, "stdin", isatty(0) == 1));
  m_window.reset();
}

std::unique_ptr<Desktop> Desktop::OpenForProgram(char* programName, std::string* why) {
  // QApplication keeps references to these for its whole life.
  static int s_argc = 1;
  static char* s_argv[] = {programName, nullptr};
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // These two platforms draw without a display, so both display checks are skipped for them.
  const bool headless =
      platform && (std::string(platform) == "offscreen" || std::string(platform) == "minimal");
  if (!headless) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      *why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      return nullptr;
    }
    if (!WindowCanOpen(s_argc, s_argv)) {
      *why = "the display cannot be reached";
      return nullptr;
    }
  }
  auto application = std::make_unique<QApplication>(s_argc, s_argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Tallymere"));
  QCoreApplication::setApplicationName(QStringLiteral("tallymere"));
  auto desktop = std::make_unique<Desktop>();
  // Handed over only now, because the application has to exist before the Desktop's constructor
  // makes widgets.
  desktop->m_ownApplication = std::move(application);
  return desktop;
}

std::string Desktop::Transcript() const { return m_transcript->Text(); }

void Desktop::Then(std::function<void()> step) {
  m_steps.push_back(std::move(step));
  m_stepped = true;
}

void Desktop::Give(const std::string& line, LineKind kind) {
  if (!m_waitingForLine) return;
  // Only the newest queued line is looked at: "~1,1" then "~2,2" leaves just "~2,2", but a move
  // after a click is queued behind it and the order holds.
  if (kind == LineKind::kCursor && !m_pending.empty() &&
      m_pending.back().kind == LineKind::kCursor) {
    m_pending.back().text = line;
    return;
  }
  m_pending.push_back({line, kind});
}

bool Desktop::AtCommandPrompt() const {
  return m_waitingForLine && cad::editor::TheConsole().ReadingCommand() && !DialogShown();
}

bool Desktop::DialogShown() const { return ShownDialog() != nullptr; }

// The constructor makes the window before the front end, so a question asked in between finds a
// null pointer.
PaletteWindow* Desktop::ShownDialog() const { return m_frontEnd ? m_frontEnd->Shown() : nullptr; }

bool Desktop::RunCommand(const std::vector<std::string>& lines) {
  // Refusing while lines are queued keeps these from becoming answers to an earlier command.
  if (!AtCommandPrompt() || !m_pending.empty()) return false;
  for (const std::string& line : lines) m_pending.push_back({line, LineKind::kTyped});
  return true;
}

void Desktop::Refresh() {
  // Settle has to come first: the pane only appends, so a repeated prompt once shown could not be
  // taken back, and m_shown would lie beyond the shortened text.
  m_transcript->Settle();
  m_window->Refresh(m_transcript->TakeUnshown());
}

bool Desktop::WaitOnce() {
  if (m_ended) return false;
  if (!m_steps.empty()) {
    QCoreApplication::processEvents();
    // Taken off the queue before it runs, since a step may add steps or make the host wait again,
    // which re-enters this method.
    std::function<void()> step = std::move(m_steps.front());
    m_steps.pop_front();
    step();
    QCoreApplication::processEvents();
    return true;
  }
  // Reached only when steps were given and have run out; the end is final, as m_ended is not
  // reset. Without steps the call below blocks until an event comes.
  if (m_stepped) {
    m_ended = true;
    return false;
  }
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return true;
}

bool Desktop::NextLine(std::string& line) {
  // Set before Refresh, so that AtCommandPrompt and Give already treat the host as waiting.
  m_waitingForLine = true;
  Refresh();
  for (;;) {
    // Queued lines go before a close request, so what the user gave earlier is still read.
    if (!m_pending.empty()) {
      Pending next = std::move(m_pending.front());
      m_pending.pop_front();
      switch (next.kind) {
        case LineKind::kTyped:
        case LineKind::kPoint:
          m_transcript->Append(next.text + "\n");
          break;
        case LineKind::kCancel:
          m_transcript->Append("*Cancel*\n");
          break;
        case LineKind::kCursor:
          m_transcript->MarkRepeat();
          break;
      }
      line = next.kind == LineKind::kCancel ? std::string("*cancel*") : next.text;
      m_waitingForLine = false;
      return true;
    }
    if (m_closeRequested) {
      const bool atCommand = cad::editor::TheConsole().ReadingCommand();
      // At an inner prompt the request stays set, so each further prompt is cancelled too until
      // the command prompt is reached. There it is cleared, so that questions asked after QUIT are
      // left to the user.
      if (atCommand) m_closeRequested = false;
      m_pending.push_back(
          {atCommand ? "QUIT" : "*cancel*", atCommand ? LineKind::kTyped : LineKind::kCancel});
      // Goes round through the queue, so that the line gets the same echo as one from the user.
      continue;
    }
    if (!WaitOnce()) {
      m_waitingForLine = false;
      Refresh();
      return false;
    }
  }
}

}  // namespace cad::gui

cad::gui::Desktop* TallymereOpenDesktop(char* programName, std::string* why) {
  // The caller now owns the Desktop and hands it back to TallymereCloseDesktop; null passes
  // through both.
  return cad::gui::Desktop::OpenForProgram(programName, why).release();
}

void TallymereCloseDesktop(cad::gui::Desktop* desktop) { delete desktop; }
