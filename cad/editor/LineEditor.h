// Line editing at the terminal, over libedit: Left/Right/Home/End, Up/Down through the
// inputs of this and earlier sessions, Ctrl-R searching them, Tab completing command
// names at the command prompt and the offered keywords at a keyword prompt
// (cad/editor/Completion.h). Texts are UTF-8 whatever the program's locale: the editor
// works in a UTF-8 locale of its own.
//
// The history is kept in HistoryFilePath(), the last kHistorySize inputs; empty lines are
// not kept. End of input (Ctrl-D on an empty line, the terminal closing) ends NextLine
// with false, as the stream source's end does; the next call waits for more typing.
// Ctrl-C gives the line kInterruptLine, which the console takes as Escape.
// Escape then Enter gives the line holding only the Escape character, as at a plain
// terminal.
#pragma once

#include <memory>
#include <string>

#include "cad/editor/Console.h"

namespace cad::editor {

inline constexpr int kHistorySize = 1000;

// $XDG_STATE_HOME/tallymere/history (an absolute $XDG_STATE_HOME), else
// $HOME/.local/state/tallymere/history; empty when neither is known (no history file).
std::string HistoryFilePath();

// The source of standard input: the line editor when standard input and output are a
// terminal, the terminal source (cad/editor/TerminalSource.h) when only standard input
// is, else the lines of std::cin.
std::unique_ptr<InputSource> MakeStandardInputSource();

}  // namespace cad::editor
