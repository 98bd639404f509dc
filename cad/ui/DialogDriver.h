// What a user does to a shown dialog (typing, pasting, clicking, choosing, Enter, Escape,
// the close button) and what the user sees of it (every control's state, the window's
// rectangle). Both front ends act through it, so tests and the terminal share one path.
//
// An action that a user could not do (the dialog is hidden or has ended, the control is
// missing, disabled, outside the window or of the wrong kind) is refused: it changes
// nothing and answers a message.
#pragma once

#include <string>
#include <vector>

#include "cad/sdk/WinApi.h"
#include "cad/ui/WindowSystem.h"

namespace cad::ui {

struct ActionStatus {
  bool done = true;
  std::wstring message;  // why the action was refused

  static ActionStatus Refused(std::wstring why) { return {false, std::move(why)}; }
  explicit operator bool() const { return done; }
};

struct ControlState {
  int id = 0;
  ControlKind kind = ControlKind::kStatic;
  DWORD style = 0;
  std::wstring text;  // an edit's or button's text; a drop-down list's selected item
  RECT rect{};        // on the screen, pixels
  bool visible = false;
  bool enabled = false;
  bool reachable = false;  // a user can get at it: shown, enabled, inside the window
  bool focused = false;
  UINT check = BST_UNCHECKED;
  std::vector<std::wstring> items;
  int curSel = -1;
  int selStart = 0;
  int selEnd = 0;
  int firstVisible = 0;
  LOGFONTW font{};
};

class DialogDriver {
 public:
  explicit DialogDriver(HWND dialog) : m_dialog(dialog) {}

  HWND Dialog() const { return m_dialog; }

  // Focuses the edit and types the text one character at a time at its caret, each
  // character a change. Stops, refused, when the dialog hides or ends on the way.
  ActionStatus Type(int editId, const std::wstring& text);
  // Focuses the edit and replaces its whole text with the text as one change.
  ActionStatus Paste(int editId, const std::wstring& text);
  // Clicks a button (it takes the focus first), or puts the focus into an edit or list.
  ActionStatus Click(int id);
  // Chooses the item of a list by its index, or by its text.
  ActionStatus Choose(int comboId, int index);
  ActionStatus ChooseText(int comboId, const std::wstring& item);
  // Enter: clicks the focused push button, else the default push button, else IDOK.
  ActionStatus Enter();
  // Escape: the IDCANCEL command.
  ActionStatus Escape();
  // The caption's close button.
  ActionStatus Close();

  bool Exists() const;
  bool Visible() const;
  bool Ended() const;
  INT_PTR Result() const;
  std::wstring Title() const;
  RECT WindowRect() const;
  RECT ClientRect() const;  // on the screen
  int FocusId() const;      // 0 when the focus is not on one of the dialog's controls
  int EditorCommands() const;
  // The controls in template order.
  std::vector<ControlState> Controls() const;
  // The control's state; id 0 and kind kStatic when there is no such control.
  ControlState State(int id) const;
  // The ids of the controls whose caption is the text, in template order.
  std::vector<int> FindByCaption(const std::wstring& caption) const;
  // The first edit in template order (the dialog's input line); 0 when none.
  int FirstEditId() const;

 private:
  // The control, when a user can reach it; else NULL and *refusal says why.
  Window* Reach(int id, ActionStatus* refusal) const;
  // Reach, and the control must be of that class (an edit box or a list).
  Window* ReachAs(int id, WindowClass windowClass, ActionStatus* refusal) const;
  ActionStatus Shown() const;

  HWND m_dialog;
};

}  // namespace cad::ui
