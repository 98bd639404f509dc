#include "cad/editor/TerminalSource.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace cad::editor {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void NoteInterrupt(int) { g_interrupted = 1; }

class TerminalSource final : public InputSource {
 public:
  bool NextLine(std::string& line) override {
    line.clear();
    for (;;) {
      if (m_interrupts.Take()) {
        // What was typed of the line goes, as the terminal drops it too. The console
        // takes the line as Escape.
        m_pending.clear();
        line = kInterruptLine;
        ++m_lineNumber;
        return true;
      }
      const std::size_t feed = m_pending.find('\n');
      if (feed != std::string::npos) {
        line = m_pending.substr(0, feed);
        m_pending.erase(0, feed + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++m_lineNumber;
        return true;
      }
      char buffer[4096];
      const ssize_t got = read(0, buffer, sizeof buffer);
      if (got > 0) {
        m_pending.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // The end of input: a line typed without Enter still counts; the next read waits
      // for more (a terminal goes on after Ctrl-D).
      if (m_pending.empty()) return false;
      line.swap(m_pending);
      ++m_lineNumber;
      return true;
    }
  }
  bool IsInteractive() const override { return true; }
  std::string Where() const override { return "stdin:" + std::to_string(m_lineNumber); }

 private:
  InterruptCatcher m_interrupts;
  std::string m_pending;
  long m_lineNumber = 0;
};

}  // namespace

InterruptCatcher::InterruptCatcher() {
  struct sigaction action {};
  action.sa_handler = &NoteInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &m_previous);
}

InterruptCatcher::~InterruptCatcher() { sigaction(SIGINT, &m_previous, nullptr); }

bool InterruptCatcher::Take() {
  if (g_interrupted == 0) return false;
  g_interrupted = 0;
  return true;
}

std::unique_ptr<InputSource> MakeTerminalSource() { return std::make_unique<TerminalSource>(); }

}  // namespace cad::editor
