// The command line: the command prompt loop over the host's console, running a command
// by the name typed (directly, transparently or through acedCommand), and the checks
// around every command.
//
// At the command prompt a line is a command name as the command stack finds it (case
// ignored; "_" before a global name); a leading apostrophe is allowed for a transparent
// command. Enter alone repeats the previous command; Escape cancels nothing and prompts
// again. An unknown name is rejected ("Unknown command ...": a person is asked again, a
// script ends). At a prompt inside a command, "'NAME" runs a transparent command and
// the prompt is asked again; one transparent command at a time. A name that is unknown,
// not transparent or refused now is rejected with that reason.
//
// After every command the databases of the open drawings are checked for objects it
// opened and did not close; each is reported as an error on the command line and the
// run's exit status becomes 1. Such an object stays open (closing it would commit a
// half-made change).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cad/docs/DocumentManager.h"
#include "cad/sdk/AcEd.h"

namespace cad::commands {

enum class RunStatus {
  kDone,            // the command ran (it may have been cancelled inside)
  kUnknown,         // no command has that name
  kNotTransparent,  // asked for transparently, and the command is not transparent
  kRefused,         // not allowed now (tile mode, nesting): see the refusal
};

// Runs the command that typed names, as if entered now, then checks for objects it left
// open. transparently: it was typed with an apostrophe at a prompt of another command.
// Prints nothing when the command does not run; the caller tells the user, for kRefused
// with the text stored in *refusal (when given).
RunStatus RunCommand(const std::wstring& typed, bool transparently,
                     std::wstring* refusal = nullptr);

// The functions of the commands running now, outermost first.
std::vector<AcRxFunctionPtr> RunningFunctions();

// Runs the command prompt on the host's console until QUIT or the end of the input, and
// returns the run's exit status (0, or 1 after an error). Installs the console's
// transparent-command hook.
int RunCommandLine();

// Ends the command prompt after the command running now (QUIT).
void RequestQuit();

// The save question for a drawing with unsaved changes, asked by CLOSE and QUIT before
// it closes (the file layer installs one): true to go on (saved, or changes dropped),
// false to cancel the command. Without one, drawings close without a question.
using SaveQuestion = std::function<bool(cad::docs::Document& document)>;
void SetSaveQuestion(SaveQuestion question);
// Asks the save question for the drawing when it has unsaved changes; true to go on.
bool ConfirmClose(cad::docs::Document& document);

// Prints a command's error on the command line, on a line of its own, and makes the
// run's exit status 1.
void ReportError(const std::wstring& message);
// Prints a line on the command line.
void PrintLine(const std::wstring& text);

}  // namespace cad::commands
