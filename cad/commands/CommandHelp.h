// What HELP NAME says about one host command beyond its one-line summary: the prompts it
// asks, in order, and what each answer does.
#pragma once

#include <string>
#include <string_view>

namespace cad::commands {

// The explanation of the host command of that name (its local name, case as
// registered), lines separated by line feeds; empty for a command without one (a
// module's commands, or one added without an explanation).
std::wstring_view CommandExplanation(std::wstring_view name);

// Prints what HELP NAME shows for the command typed (as the command line finds it): its
// name, whether it runs transparently, its summary or group, and its explanation; for
// a name no command has, says so.
void ExplainCommand(const std::wstring& typed);

}  // namespace cad::commands
