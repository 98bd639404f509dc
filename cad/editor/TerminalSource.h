// Input lines typed at a terminal (standard input), read so that the terminal's keys keep
// their meaning for a CAD user: Ctrl-C does not kill the program but gives the line
// "\x03", which the console takes as Escape (it cancels the active command), and the end
// of input (Ctrl-D) ends only this read: the next one waits for more typing.
#pragma once

#include <csignal>
#include <memory>

#include "cad/editor/Console.h"

namespace cad::editor {

// Catches SIGINT while it exists (the previous disposition comes back with it), without
// SA_RESTART, so that a read waiting for typing returns and the reader can tell.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // Whether SIGINT came since the last call.
  bool Take();

 private:
  struct sigaction m_previous {};
};

// What a terminal source gives for Ctrl-C: the console takes it as Escape.
inline constexpr const char* kInterruptLine = "\x03";

// Reads standard input, which must be a terminal. Catches SIGINT while the source
// exists (the previous disposition comes back with it).
std::unique_ptr<InputSource> MakeTerminalSource();

}  // namespace cad::editor
