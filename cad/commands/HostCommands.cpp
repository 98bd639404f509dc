/*
 * Lists and explains the commands, and creates, closes, lists and switches drawings through the
 * document manager. Closing and quitting first pass through ConfirmClose, and a refusal leaves the
 * drawings open. DOCS and SWITCH share one numbering, starting at 1, while the manager's indexes
 * start at 0.
 */
#include "cad/commands/HostCommands.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "cad/commands/CommandHelp.h"
#include "cad/commands/CommandLine.h"
#include "cad/commands/CommandStack.h"
#include "cad/docs/DocumentManager.h"
#include "cad/editor/Console.h"
#include "cad/editor/InputParser.h"
#include "cad/sdk/Ads.h"
#include "cad/win/Utf8.h"

namespace cad::commands {
namespace {

std::wstring Upper(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) {
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  });
  return text;
}

// Text already as long as width comes back whole, so a long name pushes its row to the right
// instead of being cut.
std::wstring Padded(std::wstring text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), L' ');
  return text;
}

}  // namespace

void RunHelp() {
  // A name after HELP on its line (or an acedCommand answer) asks about one command.
  if (cad::editor::TheConsole().PendingInput() > 0) {
    std::wstring name;
    if (cad::editor::TheConsole().ReadInput(L"Command name: ", name, false) ==
        cad::editor::ReadStatus::kLine) {
      ExplainCommand(std::wstring(cad::editor::TrimBlanks(name)));
    }
    return;
  }
  std::vector<const Command*> all = Commands().All();
  // Comparing upper-cased copies sorts without regard to case, and names that compare equal keep
  // the order All() gave them.
  std::stable_sort(all.begin(), all.end(), [](const Command* a, const Command* b) {
    return Upper(a->localName()) < Upper(b->localName());
  });
  PrintLine(L"Commands (those marked ' also run inside another command, typed as 'NAME):");
  for (const Command* command : all) {
    // The blank takes the place of the mark, so names line up. Mark and name together fill the 18
    // columns below.
    const std::wstring name =
        (command->IsTransparent() ? L"'" : L" ") + std::wstring(command->localName());
    // A command without a summary shows its group in parentheses instead.
    const std::wstring about = command->Summary().empty()
                                   ? L"(" + std::wstring(command->groupName()) + L")"
                                   : cad::win::DecodeUtf8Or(command->Summary());
    PrintLine(L" " + Padded(name, 18) + L" " + about);
  }
}

void RunNew() { cad::docs::Manager()->NewDrawing(); }

void RunClose() {
  cad::docs::DocumentManager& manager = *cad::docs::Manager();
  cad::docs::Document* current = manager.Current();
  // With no drawing open, the null test ends the command before ConfirmClose is reached.
  if (current == nullptr || !ConfirmClose(*current)) return;
  manager.CloseDrawing(*current);
}

void RunQuit() {
  cad::docs::DocumentManager& manager = *cad::docs::Manager();
  // Every drawing is confirmed before quitting is requested, and none is closed here. A refusal at
  // the third of four leaves all four open, though the first two may already have been saved.
  for (std::size_t i = 0; i < manager.Count(); ++i) {
    if (!ConfirmClose(manager.At(i))) return;
  }
  RequestQuit();
}

void RunDocs() {
  const cad::docs::DocumentManager& manager = *cad::docs::Manager();
  PrintLine(L"Open drawings (* the current one):");
  for (std::size_t i = 0; i < manager.Count(); ++i) {
    const cad::docs::Document& document = manager.At(i);
    // The number is the index plus one, as SWITCH expects it: the current first drawing starts "*
    // 1  ", followed by its title.
    std::wstring line = (manager.Current() == &document ? L"* " : L"  ") +
                        Padded(std::to_wstring(i + 1), 3) + document.docTitle();
    if (document.IsModified()) line += L"  (modified)";
    if (!document.Path().empty()) line += L"  " + document.Path();
    PrintLine(line);
  }
}

void RunSwitch() {
  cad::docs::DocumentManager& manager = *cad::docs::Manager();
  // Turned into the number DOCS shows, for the prompt's default.
  const std::size_t current = manager.IndexOf(manager.Current()) + 1;
  const std::wstring prompt = L"Drawing number to make current (1-" +
                              std::to_wstring(manager.Count()) + L") <" + std::to_wstring(current) +
                              L">: ";
  for (;;) {
    int number = 0;
    const int status = acedGetInt(prompt.c_str(), &number);
    // Enter and Escape both end here, and the current drawing stays current, which is what the
    // default in the prompt promises.
    if (status != RTNORM) return;
    // Testing for at least 1 before the cast keeps a negative number from turning into a huge
    // unsigned one. With three drawings, 3 selects index 2, while 0 and 4 are rejected.
    if (number >= 1 && static_cast<std::size_t>(number) <= manager.Count()) {
      manager.MakeCurrent(static_cast<std::size_t>(number) - 1);
      return;
    }
    const std::wstring message = L"There is no drawing " + std::to_wstring(number) +
                                 L"; DOCS lists the " + std::to_wstring(manager.Count()) +
                                 L" open drawings.";
    // Asks again after a wrong number, unless Reject says that the input cannot go on.
    if (!cad::editor::TheConsole().Reject(message)) return;
  }
}

}  // namespace cad::commands
