// The front end of the `tallymere` program: it reads the dialog's input from the host's
// console (terminal, script or test text alike) and prints a text picture of the dialog
// whenever it is shown and after every action that changes what it shows.
//
// While a dialog is shown, every input line is dialog input (host commands are not
// recognised); while it is hidden behind an editor command, lines answer the editor's
// prompts. Dialog input, one line each:
//   TEXT             replaces the input line (the dialog's first edit) with TEXT as one
//                    change, then presses Enter, unless the change ran the line already
//   (empty line)     the same with no text
//   !!TEXT           the plain line "!TEXT"
//   !type TEXT       types TEXT into the input line, one character at a time
//   !click X         clicks the control whose caption or id is X
//   !decimals N      chooses item N of the decimal places list
//   !output new|modify|auto, !arrange x|y|auto
//                    checks the radio of that setting
//   !height TEXT     selects the text height box's text and types TEXT over it
//   !close           the caption's close button
//   !help            the terminal syntax, then the dialog's own help (WM_HELP)
//   *cancel*         Escape
//   ; comment        skipped
// A line that cannot be done gets a message (interactively) or ends the run (a script).
#pragma once

#include <map>
#include <string>

#include "cad/editor/Console.h"
#include "cad/ui/DialogDriver.h"
#include "cad/ui/FrontEnd.h"

namespace cad::ui {

class TerminalFrontEnd : public FrontEnd {
 public:
  explicit TerminalFrontEnd(cad::editor::Console& console) : m_console(console) {}

  void RunModal(HWND dialog) override;
  void VisibilityChanged(HWND dialog, bool visible) override;
  void Report(std::wstring_view message) override;

  // Does what one input line says to the shown dialog; a refused line answers why.
  ActionStatus Execute(HWND dialog, const std::wstring& line);

 private:
  void ShowPicture(HWND dialog);

  cad::editor::Console& m_console;
  std::map<HWND, std::wstring> m_printed;  // per dialog: the picture printed last
};

}  // namespace cad::ui
