// The stand-in window system: the windows behind HWNDs (dialogs and their controls), the
// fonts behind HFONTs, the class procedures of edits, buttons and combo boxes, focus,
// and the layout arithmetic (dialog units, font metrics, window frames). The Windows API
// subset of cad/sdk/WinUser.h and the dialog classes of cad/sdk/AcUi.h are built on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cad/sdk/AcUi.h"
#include "cad/ui/DialogTemplate.h"

namespace cad::ui {

// The screen of the stand-in: 96 pixels per inch.
inline constexpr int kScreenDpi = 96;
// The frame of a dialog with a caption: border width on each side and caption height.
inline constexpr int kFrameWidth = 3;
inline constexpr int kCaptionHeight = 19;
// Characters a user may type into an edit that was given no limit.
inline constexpr int kDefaultEditLimit = 32767;

enum class WindowClass { kDialog, kEdit, kButton, kComboBox, kStatic };

// What a font measures: the cell height (tmHeight) and the average character width, which
// are also the dialog base units of a dialog using the font.
struct FontMetrics {
  int height = 0;
  int averageWidth = 0;
};

// The metrics of a logical font, from the proportions of its face (a small table of the
// faces dialogs use; other faces measure like Tahoma).
FontMetrics MeasureFont(const LOGFONTW& font);

// The logical font a dialog template's FONT statement stands for.
LOGFONTW TemplateFont(const DialogTemplate& dialog);

struct Window {
  HWND handle = nullptr;
  WindowClass windowClass = WindowClass::kStatic;
  int id = 0;
  DWORD style = 0;
  std::wstring text;
  RECT rect{};  // in the parent's client coordinates; on the screen for a dialog
  HWND parent = nullptr;
  std::vector<HWND> children;  // template order
  bool visible = false;
  bool enabled = true;
  HFONT font = nullptr;
  CWnd* attached = nullptr;       // the object whose window procedure runs
  std::unique_ptr<CWnd> wrapper;  // FromHandle's object when none is attached

  // Edit: selection [selStart, selEnd), caret at one of its ends; horizontal scroll.
  int selStart = 0;
  int selEnd = 0;
  int caret = 0;
  int firstVisible = 0;
  int limit = kDefaultEditLimit;

  // Button.
  UINT check = BST_UNCHECKED;

  // Combo box.
  std::vector<std::wstring> items;
  int curSel = -1;

  // Dialog.
  int templateId = 0;
  int defId = 0;
  bool ended = false;
  INT_PTR result = 0;
  FontMetrics baseUnits;
  HFONT ownFont = nullptr;    // the template's font, deleted with the dialog
  HWND savedFocus = nullptr;  // the focus to restore after an editor command
  int editorCommands = 0;     // editor commands begun so far
  bool inEditorCommand = false;
};

// The window behind a handle; NULL when it names none.
Window* FindWindowObject(HWND hWnd);
// The dialog the window is or belongs to; NULL when none.
Window* OwningDialog(HWND hWnd);

// Creates the dialog and its controls from the template, hidden. owner may be NULL.
HWND CreateDialogWindow(const DialogTemplate& dialog, HWND owner);
// Destroys the window and its children: attached objects lose their m_hWnd, wrappers
// and the dialog's own font are deleted.
void DestroyWindowTree(HWND hWnd);

// The class procedure: what a window does with a message that no map handles.
LRESULT DefaultWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Sends the control's notification to its parent as WM_COMMAND.
void NotifyParent(HWND control, UINT code);

// The window's client area on the screen.
RECT ClientRectOnScreen(HWND hWnd);

// As a user's keystrokes do: replaces the edit's selection with the text (cut to the
// edit's limit), puts the caret after it, scrolls it into view and notifies EN_CHANGE.
// False when nothing of the text fits and the selection was empty.
bool ReplaceEditSelection(HWND edit, const std::wstring& text);

// A user's click on a button: an automatic radio is checked and the others of its group
// unchecked, an automatic check box toggles; then BN_CLICKED goes to the parent.
void ClickButton(HWND button);

// Asks the shown dialog with WM_ACAD_KEEPFOCUS whether it keeps the keyboard focus; when
// it answers 0 the focus leaves it.
void OfferFocus(HWND dialog);

// The CFont that created or attached the font (NULL: none), and the object FromHandle
// answers for it: that one, else a wrapper kept until the font is deleted.
void SetFontOwner(HFONT font, CFont* owner);
CFont* FontWrapper(HFONT font);

// Hides or shows a dialog around an editor command (the AcUi calls).
void BeginEditorCommand(HWND dialog);
void EndEditorCommand(HWND dialog, bool restore);

}  // namespace cad::ui
