/*
 * Acts on a dialog as a user would and reads back what it shows, all through the window objects
 * behind one handle. Actions first pass Shown, or Reach and ReachAs, which turn an impossible
 * action into a refusal with a message; then they move the focus, edit text or send the messages
 * and notifications the dialog's handlers react to. Those handlers may hide, end or destroy the
 * dialog, so the handle is looked up again on each call. The queries refuse nothing and also
 * answer for a dialog that is gone.
 */
#include "cad/ui/DialogDriver.h"

#include <algorithm>

#include "cad/ui/DialogTemplate.h"

namespace cad::ui {
namespace {

std::wstring Id(int id) { return std::to_wstring(id); }

// The comparisons are strict, so rectangles that merely share an edge do not meet: a control
// starting at x = 100 is outside a client area whose right edge is 100. A partly covered control
// still counts as inside.
bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ControlKind KindOf(const Window& w) {
  switch (w.windowClass) {
    case WindowClass::kEdit:
      return ControlKind::kEdit;
    case WindowClass::kComboBox:
      return ControlKind::kComboBox;
    case WindowClass::kButton:
      return ButtonKind(w.style);
    // Any other class is treated as a label, which Click refuses.
    default:
      return ControlKind::kStatic;
  }
}

// What a refusal calls a control of the class an action needs.
struct NeededClass {
  WindowClass windowClass;
  const wchar_t* name;
};
constexpr NeededClass kNeededClasses[] = {
    {WindowClass::kEdit, L"an edit box"},
    {WindowClass::kComboBox, L"a list"},
};

const wchar_t* NeededName(WindowClass windowClass) {
  for (const NeededClass& needed : kNeededClasses)
    if (needed.windowClass == windowClass) return needed.name;
  // Reached just for a class without a row in kNeededClasses; a new class passed to ReachAs needs
  // a row there to get a readable message.
  return L"of the needed kind";
}

// Check boxes and radio buttons do not count, so Enter on one of them goes on to the default
// button.
bool IsPushButton(const Window& w) {
  ControlKind kind = KindOf(w);
  return kind == ControlKind::kPushButton || kind == ControlKind::kDefPushButton;
}

}  // namespace

// The tests run from the most final state to the least: a dialog that has ended and is hidden too
// is reported as ended. The empty answer means done.
ActionStatus DialogDriver::Shown() const {
  Window* dialog = FindWindowObject(m_dialog);
  if (!dialog) return ActionStatus::Refused(L"the dialog is closed");
  if (dialog->ended) return ActionStatus::Refused(L"the dialog has ended");
  if (!dialog->visible) return ActionStatus::Refused(L"the dialog is hidden");
  return {};
}

// On success *refusal is left untouched, and a fresh ActionStatus says done, so callers must test
// the returned pointer and not the status. When several reasons apply, the first one tested is
// reported.
Window* DialogDriver::Reach(int id, ActionStatus* refusal) const {
  if (ActionStatus shown = Shown(); !shown) {
    *refusal = shown;
    return nullptr;
  }
  HWND control = GetDlgItem(m_dialog, id);
  Window* w = FindWindowObject(control);
  if (!w) {
    *refusal = ActionStatus::Refused(L"the dialog has no control " + Id(id));
    return nullptr;
  }
  // Both rectangles are in screen pixels, so they can be compared without converting.
  RECT rect{};
  GetWindowRect(control, &rect);
  if (!w->visible)
    *refusal = ActionStatus::Refused(L"control " + Id(id) + L" is hidden");
  else if (!w->enabled)
    *refusal = ActionStatus::Refused(L"control " + Id(id) + L" is disabled");
  else if (!Intersects(rect, ClientRectOnScreen(m_dialog)))
    *refusal =
        ActionStatus::Refused(L"control " + Id(id) + L" is outside the window (folded away)");
  else
    return w;
  return nullptr;
}

Window* DialogDriver::ReachAs(int id, WindowClass windowClass, ActionStatus* refusal) const {
  Window* w = Reach(id, refusal);
  // When Reach has failed already, its more exact refusal is kept.
  if (w && w->windowClass != windowClass) {
    *refusal = ActionStatus::Refused(L"control " + Id(id) + L" is not " + NeededName(windowClass));
    return nullptr;
  }
  return w;
}

ActionStatus DialogDriver::Type(int editId, const std::wstring& text) {
  ActionStatus status;
  Window* edit = ReachAs(editId, WindowClass::kEdit, &status);
  if (!edit) return status;
  if (GetFocus() != edit->handle) SetFocus(edit->handle);
  // Text typed before a refusal stays in the edit. If the "a" of "abc" ends the dialog, the check
  // at i = 1 fails and the message names "bc" as not typed. An empty text just moves the focus.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each keystroke may run the dialog's actions, which can hide or end it.
    if (!Reach(editId, &status))
      return ActionStatus::Refused(L"\"" + text.substr(i) + L"\" was not typed: " + status.message);
    ReplaceEditSelection(edit->handle, text.substr(i, 1));
  }
  return {};
}

ActionStatus DialogDriver::Paste(int editId, const std::wstring& text) {
  ActionStatus status;
  Window* edit = ReachAs(editId, WindowClass::kEdit, &status);
  if (!edit) return status;
  if (GetFocus() != edit->handle) SetFocus(edit->handle);
  // Selecting everything makes the replacement below overwrite the whole text; pasting an empty
  // text therefore clears the edit.
  edit->selStart = 0;
  edit->selEnd = static_cast<int>(edit->text.size());
  edit->caret = edit->selEnd;
  // A paste is one change, also when it replaces the text by the same text.
  if (!ReplaceEditSelection(edit->handle, text)) NotifyParent(edit->handle, EN_CHANGE);
  return {};
}

ActionStatus DialogDriver::Click(int id) {
  ActionStatus status;
  Window* control = Reach(id, &status);
  if (!control) return status;
  // Decided by kind and not by window class, since a group box is a Button by class but behaves as
  // a label.
  switch (KindOf(*control)) {
    case ControlKind::kGroupBox:
    case ControlKind::kStatic:
      return ActionStatus::Refused(L"control " + Id(id) + L" is a label; clicking it does nothing");
    case ControlKind::kEdit:
    case ControlKind::kComboBox:
      SetFocus(control->handle);
      return {};
    default:
      // The focus moves before the click, so a click handler that asks for the focus finds it on
      // this button.
      SetFocus(control->handle);
      ClickButton(control->handle);
      return {};
  }
}

ActionStatus DialogDriver::Choose(int comboId, int index) {
  ActionStatus status;
  Window* combo = ReachAs(comboId, WindowClass::kComboBox, &status);
  if (!combo) return status;
  int count = static_cast<int>(combo->items.size());
  // With three items the indexes 0 to 2 are accepted. -1 is refused, so a selection cannot be
  // cleared this way.
  if (index < 0 || index >= count)
    return ActionStatus::Refused(L"list " + Id(comboId) + L" has no item " + Id(index) +
                                 L" (it has " + Id(count) + L")");
  SetFocus(combo->handle);
  // CB_SETCURSEL does not notify the parent by itself. The notification follows the change, so the
  // handler reads the new selection; it is sent even when the item was selected already.
  SendMessageW(combo->handle, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  NotifyParent(combo->handle, CBN_SELCHANGE);
  return {};
}

ActionStatus DialogDriver::ChooseText(int comboId, const std::wstring& item) {
  ActionStatus status;
  Window* combo = ReachAs(comboId, WindowClass::kComboBox, &status);
  if (!combo) return status;
  // The match is exact, including case, and the first of several equal items wins. Choose then
  // checks the control again and does the selecting.
  auto it = std::find(combo->items.begin(), combo->items.end(), item);
  if (it == combo->items.end()) {
    std::wstring items;
    for (const std::wstring& each : combo->items) items += (items.empty() ? L"" : L" ") + each;
    return ActionStatus::Refused(L"list " + Id(comboId) + L" has no item \"" + item +
                                 L"\" (items: " + items + L")");
  }
  return Choose(comboId, static_cast<int>(it - combo->items.begin()));
}

ActionStatus DialogDriver::Enter() {
  if (ActionStatus shown = Shown(); !shown) return shown;
  Window* focused = FindWindowObject(GetFocus());
  if (focused && focused->parent == m_dialog && IsPushButton(*focused) && focused->visible) {
    ClickButton(focused->handle);
    return {};
  }
  // DM_GETDEFID answers DC_HASDEFID in the high word and the id in the low word; without that mark
  // the low word is no id and IDOK is used.
  LRESULT def = SendMessageW(m_dialog, DM_GETDEFID, 0, 0);
  int id =
      HIWORD(static_cast<UINT_PTR>(def)) == DC_HASDEFID ? LOWORD(static_cast<UINT_PTR>(def)) : IDOK;
  HWND button = GetDlgItem(m_dialog, id);
  if (button && !IsWindowEnabled(button)) return {};  // a disabled default button ignores Enter
  // The command goes out even when no control has this id, with a null handle, so a dialog without
  // an OK button still gets its IDOK command.
  SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  return {};
}

ActionStatus DialogDriver::Escape() {
  if (ActionStatus shown = Shown(); !shown) return shown;
  SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(m_dialog, IDCANCEL)));
  return {};
}

ActionStatus DialogDriver::Close() {
  if (ActionStatus shown = Shown(); !shown) return shown;
  Window* dialog = FindWindowObject(m_dialog);
  // The caption has a close button just when the style includes WS_SYSMENU.
  if ((dialog->style & WS_SYSMENU) == 0)
    return ActionStatus::Refused(L"the dialog has no close button");
  SendMessageW(m_dialog, WM_CLOSE, 0, 0);
  return {};
}

bool DialogDriver::Exists() const { return FindWindowObject(m_dialog) != nullptr; }

bool DialogDriver::Visible() const { return IsWindowVisible(m_dialog) != FALSE; }

// A destroyed dialog counts as ended.
bool DialogDriver::Ended() const {
  Window* dialog = FindWindowObject(m_dialog);
  return !dialog || dialog->ended;
}

// CDialog::DoModal destroys the window after reading the result, so from then on this answers 0.
INT_PTR DialogDriver::Result() const {
  Window* dialog = FindWindowObject(m_dialog);
  return dialog ? dialog->result : 0;
}

std::wstring DialogDriver::Title() const {
  Window* dialog = FindWindowObject(m_dialog);
  return dialog ? dialog->text : std::wstring();
}

RECT DialogDriver::WindowRect() const {
  RECT rect{};
  GetWindowRect(m_dialog, &rect);
  return rect;
}

RECT DialogDriver::ClientRect() const { return ClientRectOnScreen(m_dialog); }

int DialogDriver::FocusId() const {
  Window* focused = FindWindowObject(GetFocus());
  return focused && focused->parent == m_dialog ? focused->id : 0;
}

int DialogDriver::EditorCommands() const {
  Window* dialog = FindWindowObject(m_dialog);
  return dialog ? dialog->editorCommands : 0;
}

// Builds a snapshot of copies, which stays usable after the dialog has changed or gone.
std::vector<ControlState> DialogDriver::Controls() const {
  std::vector<ControlState> states;
  Window* dialog = FindWindowObject(m_dialog);
  if (!dialog) return states;
  RECT client = ClientRectOnScreen(m_dialog);
  for (HWND child : dialog->children) {
    Window* w = FindWindowObject(child);
    if (!w) continue;
    ControlState state;
    state.id = w->id;
    state.kind = KindOf(*w);
    state.style = w->style;
    // A list's text is its selected item; curSel is -1 without a selection and must not be used as
    // an index.
    state.text = w->windowClass == WindowClass::kComboBox
                     ? (w->curSel >= 0 ? w->items[static_cast<std::size_t>(w->curSel)] : L"")
                     : w->text;
    GetWindowRect(child, &state.rect);
    state.visible = w->visible;
    state.enabled = w->enabled;
    // These are the conditions of Shown and Reach in one expression. Keep them in step, or a
    // control listed as reachable will refuse actions.
    state.reachable = w->visible && w->enabled && dialog->visible && !dialog->ended &&
                      Intersects(state.rect, client);
    state.focused = GetFocus() == child;
    state.check = w->check;
    state.items = w->items;
    state.curSel = w->curSel;
    state.selStart = w->selStart;
    state.selEnd = w->selEnd;
    state.firstVisible = w->firstVisible;
    GetObjectW(w->font, static_cast<int>(sizeof(LOGFONTW)), &state.font);
    states.push_back(std::move(state));
  }
  return states;
}

// Labels often share the id IDC_STATIC; the first one in template order is returned.
ControlState DialogDriver::State(int id) const {
  for (ControlState& state : Controls())
    if (state.id == id) return state;
  return {};
}

std::vector<int> DialogDriver::FindByCaption(const std::wstring& caption) const {
  std::vector<int> ids;
  Window* dialog = FindWindowObject(m_dialog);
  if (!dialog) return ids;
  for (HWND child : dialog->children) {
    Window* w = FindWindowObject(child);
    // The text of edits and lists is their content, not a caption, so they are left out even when
    // it matches.
    if (w && w->windowClass != WindowClass::kEdit && w->windowClass != WindowClass::kComboBox &&
        w->text == caption)
      ids.push_back(w->id);
  }
  return ids;
}

// Hidden and disabled edits count too, so Type may still refuse the id returned here.
int DialogDriver::FirstEditId() const {
  Window* dialog = FindWindowObject(m_dialog);
  if (!dialog) return 0;
  for (HWND child : dialog->children) {
    Window* w = FindWindowObject(child);
    if (w && w->windowClass == WindowClass::kEdit) return w->id;
  }
  return 0;
}

}  // namespace cad::ui
