/*
 * Turns console lines into actions on a dialog. RunModal makes the dialog visible, prints its text
 * picture if that changed, reads one line and hands it to Execute, which works the dialog through
 * a DialogDriver and answers a status whose message goes to the console on refusal. Plain text
 * goes to the first edit control, while lines beginning with a single "!" are commands. m_printed
 * holds the last picture printed per dialog and is cleared when the dialog is shown again or its
 * loop ends, so that the next picture is printed even if it is the same.
 */
#include "cad/ui/TerminalFrontEnd.h"

#include <algorithm>
#include <cwctype>

#include "cad/editor/Completion.h"
#include "cad/ui/TextPicture.h"
#include "cad/ui/WindowSystem.h"

namespace cad::ui {
namespace {

// The settings controls of the palette's template (dialog 100) that the settings
// commands work, and the radio each word of a choice command checks.
constexpr int kDecimalsList = 140;
constexpr int kHeightBox = 123;

struct Choice {
  const wchar_t* command;
  const wchar_t* word;
  int radioId;
};
// Words here must be lower case, since Execute lowers the typed argument before comparing. The
// command is compared as typed, so "!output NEW" works and "!OUTPUT new" is unknown.
const Choice kChoices[] = {
    {L"output", L"new", 130}, {L"output", L"modify", 131}, {L"output", L"auto", 132},
    {L"arrange", L"x", 133},  {L"arrange", L"y", 134},     {L"arrange", L"auto", 135},
};

// The "!" commands, in the order the help lists them.
struct DialogCommand {
  const wchar_t* name;
  const wchar_t* argument;  // null for a choice command: its words (kChoices)
  const wchar_t* meaning;
};
// This table feeds the help, Tab completion and the list of known commands, but does not dispatch.
// A new entry also needs a branch in Execute or, for a choice command, rows in kChoices.
const DialogCommand kCommands[] = {
    {L"type", L" TEXT", L"types TEXT into the input line at the caret, one character at a time"},
    {L"click", L" X", L"clicks the control whose caption or id is X (!click 104, !click >>)"},
    {L"decimals", L" N", L"chooses item N of the decimal places list"},
    {L"output", nullptr, L"checks that output-mode radio"},
    {L"arrange", nullptr, L"checks that arrangement radio"},
    {L"height", L" TEXT", L"types TEXT over the text height box (alone: empties it)"},
    {L"close", L"", L"the caption's close button"},
    {L"help", L"", L"this help, then the palette's own"},
};

// The lines of the help on the terminal syntax.
const wchar_t* const kSyntaxHelp[] = {
    L"Palette input at the terminal, one line each:",
    L"  TEXT                 replaces the input line with TEXT, then presses Enter (runs it)",
    L"  (empty line)         the same with an empty text",
    L"  !!TEXT               the plain line !TEXT",
    L"  *cancel*             Escape",
    L"  ; TEXT               a comment, skipped",
};

std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) {
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  });
  return text;
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// The limit of nine digits keeps the value at 999999999 or less, so that std::stoi cannot overflow
// a 32-bit int and throw.
bool AllDigits(const std::wstring& text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Joins ids for a message: 130, 131 and 132 give "130, 131 and 132", and two ids get just "and".
std::wstring IdList(const std::vector<int>& ids) {
  std::wstring list;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) list += i + 1 == ids.size() ? L" and " : L", ";
    list += std::to_wstring(ids[i]);
  }
  return list;
}

std::wstring KnownCommands() {
  std::wstring list;
  for (const DialogCommand& command : kCommands)
    list += (list.empty() ? L"!" : L", !") + std::wstring(command.name);
  return list;
}

// The control a !click names: its id, else its caption, which must name one control.
ActionStatus ResolveClick(const DialogDriver& driver, const std::wstring& name, int* id) {
  // Digits that match no control's id fall through to the caption search, so a control whose
  // caption is a number can still be named.
  if (AllDigits(name) && driver.State(std::stoi(name)).id != 0) {
    *id = std::stoi(name);
    return {};
  }
  std::vector<int> ids = driver.FindByCaption(name);
  if (ids.size() == 1) {
    *id = ids[0];
    return {};
  }
  if (ids.empty())
    return ActionStatus::Refused(L"no control has the caption or id " + Quoted(name));
  return ActionStatus::Refused(L"the caption " + Quoted(name) + L" names controls " + IdList(ids) +
                               L"; click one by its id");
}

// The words of a choice command ("new|modify|auto").
std::wstring ChoiceWords(std::wstring_view command) {
  std::wstring words;
  for (const Choice& choice : kChoices) {
    if (command == choice.command)
      words += (words.empty() ? L"" : L"|") + std::wstring(choice.word);
  }
  return words;
}

// What Tab completes at the dialog's prompt: the "!" commands.
const cad::editor::KeywordList& CommandWords() {
  static const cad::editor::KeywordList words([] {
    std::wstring list;
    for (const DialogCommand& command : kCommands) list += L" !" + std::wstring(command.name);
    return list;
  }());
  return words;
}

std::wstring SyntaxHelp() {
  std::wstring help;
  for (const wchar_t* line : kSyntaxHelp) help += std::wstring(line) + L"\n";
  for (const DialogCommand& command : kCommands) {
    std::wstring shown = L"  !" + std::wstring(command.name);
    shown += command.argument != nullptr ? std::wstring(command.argument)
                                         : L" " + ChoiceWords(command.name);
    // Pads to 23 characters so the meanings line up, yet leaves at least one blank after a longer
    // entry: "  !type TEXT" grows from 12 to 23, while "  !output new|modify|auto" grows from 25
    // to 26.
    shown.resize(std::max<std::size_t>(shown.size() + 1, 23), L' ');
    help += shown + command.meaning + L"\n";
  }
  return help;
}

}  // namespace

void TerminalFrontEnd::RunModal(HWND dialog) {
  DialogDriver driver(dialog);
  while (!driver.Ended()) {
    // A handler that hid the dialog for an editor command and never ended it would leave
    // the user with nothing to answer; the dialog comes back.
    if (!driver.Visible()) ShowWindow(dialog, SW_SHOW);
    OfferFocus(dialog);
    ShowPicture(dialog);
    std::wstring line;
    const cad::editor::KeywordScope offered(CommandWords());
    cad::editor::ReadStatus status = m_console.ReadInput(driver.Title() + L"> ", line, false);
    if (status != cad::editor::ReadStatus::kLine) {
      // The end of the input or of the run cancels the dialog, as no more answers can come. Any
      // other interruption is passed on as Escape, and the loop goes on unless that ended the
      // dialog.
      if (m_console.RunEnded() || status == cad::editor::ReadStatus::kEnd) {
        EndDialog(dialog, IDCANCEL);
        break;
      }
      driver.Escape();
      continue;
    }
    ActionStatus done = Execute(dialog, line);
    // When Reject answers false the loop must stop, so the dialog is ended here unless the refused
    // line already ended it; RunModal does not return with the dialog still running.
    if (!done && !m_console.Reject(done.message)) {
      if (!driver.Ended()) EndDialog(dialog, IDCANCEL);
      break;
    }
  }
  m_printed.erase(dialog);
}

void TerminalFrontEnd::VisibilityChanged(HWND dialog, bool visible) {
  if (visible) m_printed.erase(dialog);
}

void TerminalFrontEnd::Report(std::wstring_view message) { m_console.PrintError(message); }

void TerminalFrontEnd::ShowPicture(HWND dialog) {
  std::wstring picture = RenderTextPicture(dialog);
  auto it = m_printed.find(dialog);
  // A line that changed nothing visible does not print the same picture again.
  if (it != m_printed.end() && it->second == picture) return;
  m_console.Print(L"\n" + picture);
  m_printed[dialog] = std::move(picture);
}

ActionStatus TerminalFrontEnd::Execute(HWND dialog, const std::wstring& line) {
  DialogDriver driver(dialog);
  int input = driver.FirstEditId();
  if (line.empty() || line[0] != L'!' || line.starts_with(L"!!")) {
    // Drops only the first "!", so "!!abc" enters "!abc".
    std::wstring text = line.starts_with(L"!!") ? line.substr(1) : line;
    if (input == 0) return ActionStatus::Refused(L"the dialog has no input line");
    int before = driver.EditorCommands();
    if (ActionStatus pasted = driver.Paste(input, text); !pasted) return pasted;
    // The paste alone may already have ended or hidden the dialog or issued an editor command.
    // Pressing Enter after that would act a second time, so it is pressed only when none of these
    // happened.
    bool ran = driver.Ended() || !driver.Visible() || driver.EditorCommands() != before;
    return ran ? ActionStatus{} : driver.Enter();
  }

  std::size_t space = line.find(L' ');
  // For "!height 2.5" the blank is at 7, so the command is the 6 characters "height" and the
  // argument "2.5". Only the first blank separates; further ones stay in the argument.
  std::wstring command =
      line.substr(1, space == std::wstring::npos ? std::wstring::npos : space - 1);
  std::wstring argument = space == std::wstring::npos ? L"" : line.substr(space + 1);

  if (command == L"type") {
    if (input == 0) return ActionStatus::Refused(L"the dialog has no input line");
    return driver.Type(input, argument);
  }
  if (command == L"click") {
    int id = 0;
    if (ActionStatus resolved = ResolveClick(driver, argument, &id); !resolved) return resolved;
    return driver.Click(id);
  }
  if (command == L"decimals") return driver.ChooseText(kDecimalsList, argument);
  if (command == L"height") {
    if (argument.empty()) return driver.Paste(kHeightBox, L"");
    // Selecting the whole text first, as a user does before typing over it.
    ActionStatus status;
    // The click comes first so that a refusal returns before the selection or the text is touched.
    if (status = driver.Click(kHeightBox); !status) return status;
    SendMessageW(GetDlgItem(dialog, kHeightBox), EM_SETSEL, 0, -1);
    return driver.Type(kHeightBox, argument);
  }
  if (command == L"help") {
    if (!argument.empty()) return ActionStatus::Refused(L"!help takes nothing after it");
    m_console.EndLine();
    m_console.Print(SyntaxHelp());
    // The dialog knows its own buttons: F1 asks it.
    SendMessageW(dialog, WM_HELP, 0, 0);
    return {};
  }
  if (command == L"close") {
    if (!argument.empty()) return ActionStatus::Refused(L"!close takes nothing after it");
    return driver.Close();
  }
  // Tells a known command with a wrong word from an unknown one: "!output foo" is answered with
  // new|modify|auto, "!foo" with the list of commands.
  bool choiceCommand = false;
  for (const Choice& choice : kChoices) {
    if (command != choice.command) continue;
    choiceCommand = true;
    if (Lower(argument) == choice.word) return driver.Click(choice.radioId);
  }
  if (choiceCommand) {
    return ActionStatus::Refused(L"!" + command + L" takes " + ChoiceWords(command) + L", not " +
                                 Quoted(argument));
  }
  return ActionStatus::Refused(L"unknown dialog command " + Quoted(L"!" + command) + L" (known: " +
                               KnownCommands() + L"; !!TEXT for a line that begins with \"!\")");
}

}  // namespace cad::ui
