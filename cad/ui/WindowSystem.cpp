/*
 * Keeps dialogs, controls and fonts as objects in memory and answers a set of Win32 calls from
 * them. One registry maps handles to objects and holds the focus. Messages enter through
 * SendMessageW, which hands them to the object attached to the window, or else to
 * DefaultWindowProc, which branches by window class. Control changes travel back to the parent as
 * WM_COMMAND through NotifyParent, and a dialog's visibility changes go to the current front end.
 * A dialog's rectangle is in screen coordinates, a control's is relative to its parent's client
 * area.
 */
#include "cad/ui/WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>

#include "cad/ui/FrontEnd.h"

namespace cad::ui {
namespace {

// Proportions of the faces dialogs use, per em: cell height and average character width.
struct FaceProportions {
  const wchar_t* face;
  double height;
  double averageWidth;
};
const FaceProportions kFaces[] = {
    {L"Tahoma", 1.207, 0.52},       {L"MS Shell Dlg", 1.207, 0.52},
    {L"MS Sans Serif", 1.18, 0.54}, {L"Segoe UI", 1.33, 0.50},
    {L"SimSun", 1.0, 0.5},          {L"\u5B8B\u4F53", 1.0, 0.5},  // SimSun's Chinese name
    {L"System", 1.0, 0.5},
};

// The match is exact, including case. An unknown or empty face name gets the first table entry, so
// reordering the table changes the fallback.
const FaceProportions& ProportionsOf(const wchar_t* face) {
  for (const FaceProportions& entry : kFaces)
    if (std::wcscmp(entry.face, face) == 0) return entry;
  return kFaces[0];
}

struct Font {
  LOGFONTW logFont{};
  CFont* owner = nullptr;          // the CFont that created or attached it
  std::unique_ptr<CFont> wrapper;  // FromHandle's object when it has no owner
};

// Windows and fonts draw handles from one counter, so no value names both. Counting starts above
// zero, which lets a null handle fail every lookup like any unknown one.
struct Registry {
  std::uintptr_t nextHandle = 0x1000;
  std::map<std::uintptr_t, std::unique_ptr<Window>> windows;
  std::map<std::uintptr_t, Font> fonts;
  HWND focus = nullptr;
};

// Never destroyed: objects of the module and the host (static fonts, dialogs) may reach it
// while the process exits.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

std::uintptr_t Key(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

Font* FindFont(HGDIOBJ handle) {
  auto& fonts = TheRegistry().fonts;
  auto it = fonts.find(Key(handle));
  return it == fonts.end() ? nullptr : &it->second;
}

int TextLength(const Window& w) { return static_cast<int>(w.text.size()); }

// Characters of the edit's font that fit its width, inside a two-pixel border.
int VisibleChars(const Window& edit) {
  LOGFONTW font{};
  if (Font* f = FindFont(edit.font))
    font = f->logFont;
  else
    font.lfHeight = -11;
  // A width of at least 1 keeps the division below valid. With a character width of 6, an edit 100
  // pixels wide has 96 inside and shows 16 characters.
  int width = std::max(1, MeasureFont(font).averageWidth);
  int inner = edit.rect.right - edit.rect.left - 4;
  return std::max(1, inner / width);
}

// Moves the first visible character just far enough to bring the caret into view. With 16 visible
// characters and the view at 0, a caret at 20 moves it to 4, while a caret at 16 leaves it alone.
void ScrollCaret(Window& edit) {
  int visible = VisibleChars(edit);
  if (edit.caret < edit.firstVisible)
    edit.firstVisible = edit.caret;
  else if (edit.caret > edit.firstVisible + visible)
    edit.firstVisible = edit.caret - visible;
  edit.firstVisible = std::clamp(edit.firstVisible, 0, TextLength(edit));
}

void SetVisible(Window& w, bool visible) {
  // Without a real change the front end hears nothing, so repeated show or hide calls cause no
  // repeated notifications.
  if (w.visible == visible) return;
  // The flag is set before the call, so a front end that queries the window sees the new state.
  w.visible = visible;
  if (w.windowClass == WindowClass::kDialog) CurrentFrontEnd().VisibilityChanged(w.handle, visible);
}

bool CaseLess(const std::wstring& a, const std::wstring& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<wint_t>(x)) < std::towlower(static_cast<wint_t>(y));
      });
}

// Copies as much as fits and terminates it; room counts the terminator, the result does not. With
// room for 4, "abcdef" becomes "abc" and the answer is 3.
LRESULT CopyText(const std::wstring& text, WPARAM room, LPARAM buffer) {
  auto* out = reinterpret_cast<wchar_t*>(buffer);
  if (!out || room == 0) return 0;
  std::size_t count = std::min<std::size_t>(text.size(), room - 1);
  std::copy_n(text.begin(), count, out);
  out[count] = L'\0';
  return static_cast<LRESULT>(count);
}

// Models a single-line edit: the line index is 0, the line length is the whole text, and scrolling
// counts characters. Positions run from 0 to the text length, with selStart not above selEnd.
LRESULT EditProc(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(w.selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(w.selEnd);
      return MAKELPARAM(static_cast<UINT>(w.selStart), static_cast<UINT>(w.selEnd));
    }
    case EM_SETSEL: {
      int length = TextLength(w);
      auto start = static_cast<int>(static_cast<LONG>(wParam));
      auto end = static_cast<int>(static_cast<LONG>(lParam));
      if (start == -1) {  // no selection: the caret stays where it is
        w.selStart = w.selEnd = w.caret;
        return 0;
      }
      // A negative end means the end of the text, so 0 and -1 select everything.
      if (end < 0 || end > length) end = length;
      start = std::clamp(start, 0, length);
      w.selStart = std::min(start, end);
      w.selEnd = std::max(start, end);
      // The caret goes to the end as given, not to the larger position. Start 4 and end 1 select 1
      // to 4 with the caret at 1. The view does not move until EM_SCROLLCARET asks for it.
      w.caret = end;
      return 0;
    }
    case EM_SCROLLCARET:
      ScrollCaret(w);
      return TRUE;
    case EM_LINESCROLL:
      w.firstVisible = std::clamp(w.firstVisible + static_cast<int>(static_cast<LONG>(wParam)), 0,
                                  TextLength(w));
      return TRUE;
    case EM_LINEINDEX:
      return 0;
    case EM_LINELENGTH:
      return TextLength(w);
    case EM_GETFIRSTVISIBLELINE:
      return w.firstVisible;
    case EM_REPLACESEL:
      ReplaceEditSelection(w.handle, lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
      return 0;
    case EM_LIMITTEXT:
      // Zero lifts the limit to the largest value allowed here. The limit restrains
      // ReplaceEditSelection; WM_SETTEXT does not consult it, and text already present is not cut.
      w.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
      return 0;
    case EM_GETLIMITTEXT:
      return w.limit;
    default:
      return 0;
  }
}

LRESULT ButtonProc(Window& w, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case BM_GETCHECK:
      return w.check;
    case BM_SETCHECK:
      // Stores the state without touching other radios and without notifying the parent, unlike
      // BM_CLICK, which goes through ClickButton.
      w.check = static_cast<UINT>(wParam);
      return 0;
    case BM_CLICK:
      ClickButton(w.handle);
      return 0;
    default:
      return 0;
  }
}

// curSel is either -1 or a valid index into items; WM_GETTEXT relies on that when it reads the
// selected item. None of these messages notifies the parent.
LRESULT ComboProc(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
  auto count = static_cast<int>(w.items.size());
  auto index = static_cast<int>(static_cast<LONG>(wParam));
  switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      std::wstring item = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
      int at = count;
      // A negative index for CB_INSERTSTRING appends, as does CB_ADDSTRING on an unsorted list. An
      // index equal to the count is still valid.
      if (message == CB_INSERTSTRING && index >= 0) {
        if (index > count) return CB_ERR;
        at = index;
      } else if (message == CB_ADDSTRING && (w.style & CBS_SORT)) {
        // The binary search needs the items to be in CaseLess order already. An item equal to
        // existing ones goes after them.
        at = static_cast<int>(std::upper_bound(w.items.begin(), w.items.end(), item, CaseLess) -
                              w.items.begin());
      }
      w.items.insert(w.items.begin() + at, std::move(item));
      // Keeps the same item selected when the new one lands at or before it: with item 2 selected,
      // an insertion at 1 makes it item 3. With no selection, -1 stays below any position.
      if (w.curSel >= at) ++w.curSel;
      return at;
    }
    case CB_DELETESTRING:
      if (index < 0 || index >= count) return CB_ERR;
      w.items.erase(w.items.begin() + index);
      // Deleting the selected item clears the selection; deleting an earlier one shifts the index
      // down so that the same item stays selected.
      if (w.curSel == index)
        w.curSel = -1;
      else if (w.curSel > index)
        --w.curSel;
      return count - 1;
    case CB_RESETCONTENT:
      w.items.clear();
      w.curSel = -1;
      return 0;
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return w.curSel;
    case CB_SETCURSEL:
      if (index < 0 || index >= count) {
        // An index out of range, such as -1, clears the selection and also reports CB_ERR, so that
        // result does not mean the state was left as it was.
        w.curSel = -1;
        return CB_ERR;
      }
      w.curSel = index;
      return index;
    case CB_GETLBTEXTLEN:
      if (index < 0 || index >= count) return CB_ERR;
      return static_cast<LRESULT>(w.items[static_cast<std::size_t>(index)].size());
    case CB_GETLBTEXT: {
      if (index < 0 || index >= count) return CB_ERR;
      // The caller's buffer has room for the item, as CB_GETLBTEXTLEN told it.
      const std::wstring& item = w.items[static_cast<std::size_t>(index)];
      return CopyText(item, item.size() + 1, lParam);
    }
    default:
      return 0;
  }
}

LRESULT DialogProc(Window& w, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      // Closing is turned into the Cancel command and sent through SendMessageW, so the attached
      // dialog object decides what happens. The command is sent even when the dialog has no such
      // control; the handle is then null.
      SendMessageW(w.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(w.handle, IDCANCEL)));
      return 0;
    case DM_GETDEFID:
      // The flag in the high word tells a default id apart from the plain 0 that means there is
      // none.
      return w.defId ? MAKELPARAM(static_cast<UINT>(w.defId), DC_HASDEFID) : 0;
    // Moves the default style along with the id: the named push button gets it and any other
    // default button loses it. Other button types keep their style. An id that matches no button
    // is still recorded.
    case DM_SETDEFID: {
      int id = static_cast<int>(wParam);
      for (HWND child : w.children) {
        Window* c = FindWindowObject(child);
        if (!c || c->windowClass != WindowClass::kButton) continue;
        DWORD kind = c->style & BS_TYPEMASK;
        if (c->id == id && kind == BS_PUSHBUTTON)
          c->style = (c->style & ~BS_TYPEMASK) | BS_DEFPUSHBUTTON;
        else if (c->id != id && kind == BS_DEFPUSHBUTTON)
          c->style = (c->style & ~BS_TYPEMASK) | BS_PUSHBUTTON;
      }
      w.defId = id;
      return TRUE;
    }
    default:
      return 0;
  }
}

// The first child in template order wins when several share an id.
Window* ChildById(const Window& dialog, int id) {
  for (HWND child : dialog.children) {
    Window* c = FindWindowObject(child);
    if (c && c->id == id) return c;
  }
  return nullptr;
}

// The client area's origin on the screen.
POINT ClientOrigin(const Window& w) {
  POINT origin{w.rect.left, w.rect.top};
  // A child's rectangle is relative to its parent's client area, so the parent's origin is added,
  // recursively up to the window without a parent.
  if (w.parent) {
    if (Window* parent = FindWindowObject(w.parent)) {
      POINT base = ClientOrigin(*parent);
      origin.x += base.x;
      origin.y += base.y;
    }
  }
  // WS_CAPTION consists of two bits, so both are compared; a dialog with only one of them has no
  // caption here and gets no frame offset. ClientSize and CreateDialogWindow use the same test and
  // must stay in step with this one.
  if (w.windowClass == WindowClass::kDialog && (w.style & WS_CAPTION) == WS_CAPTION) {
    origin.x += kFrameWidth;
    origin.y += kFrameWidth + kCaptionHeight;
  }
  return origin;
}

POINT ClientSize(const Window& w) {
  LONG width = w.rect.right - w.rect.left;
  LONG height = w.rect.bottom - w.rect.top;
  if (w.windowClass == WindowClass::kDialog && (w.style & WS_CAPTION) == WS_CAPTION) {
    width -= 2 * kFrameWidth;
    height -= 2 * kFrameWidth + kCaptionHeight;
  }
  // A window smaller than its frame gets an empty client area instead of a negative size.
  return {std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

WindowClass ClassOf(const ControlTemplate& control) {
  switch (control.Kind()) {
    case ControlKind::kEdit:
      return WindowClass::kEdit;
    case ControlKind::kComboBox:
      return WindowClass::kComboBox;
    case ControlKind::kStatic:
      return WindowClass::kStatic;
    default:
      return WindowClass::kButton;
  }
}

HWND NewHandle() { return reinterpret_cast<HWND>(TheRegistry().nextHandle++); }

}  // namespace

FontMetrics MeasureFont(const LOGFONTW& font) {
  const FaceProportions& face = ProportionsOf(font.lfFaceName);
  // A negative height is the em size itself, a positive one is the cell height and is divided back
  // to an em. Tahoma at -11 gives a height of 13 and a width of 6; at 16 the em is 13, giving 16
  // and 7.
  double em = font.lfHeight < 0 ? -static_cast<double>(font.lfHeight)
                                : std::round(font.lfHeight / face.height);
  if (font.lfHeight == 0) em = 11;
  FontMetrics metrics;
  metrics.height = static_cast<int>(std::lround(em * face.height));
  metrics.averageWidth = static_cast<int>(std::lround(em * face.averageWidth));
  return metrics;
}

LOGFONTW TemplateFont(const DialogTemplate& dialog) {
  LOGFONTW font{};
  // The font fields of the template count only with DS_SETFONT and a positive size; otherwise all
  // of them are replaced together by 12-point System.
  bool given = (dialog.style & DS_SETFONT) && dialog.pointSize > 0;
  // Points become pixels at 72 points to the inch, negated to mean em height. At 96 dots per inch,
  // 9 points would give -12.
  font.lfHeight = -MulDiv(given ? dialog.pointSize : 12, kScreenDpi, 72);
  font.lfWeight = given && dialog.weight ? dialog.weight : FW_NORMAL;
  font.lfItalic = given && dialog.italic ? 1 : 0;
  font.lfCharSet = static_cast<BYTE>(given ? dialog.charset : DEFAULT_CHARSET);
  std::wstring face = given ? dialog.faceName : L"System";
  // One place is kept for the terminator, which the zeroed structure already supplies.
  face.resize(std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

// Handles are looked up afresh on each call, so one whose window is destroyed gives null. The
// pointer is owned by the registry and ends with the window.
Window* FindWindowObject(HWND hWnd) {
  auto& windows = TheRegistry().windows;
  auto it = windows.find(Key(hWnd));
  return it == windows.end() ? nullptr : it->second.get();
}

// Returns the window itself when it is a dialog, otherwise the nearest dialog above it; null for
// an unknown handle.
Window* OwningDialog(HWND hWnd) {
  Window* w = FindWindowObject(hWnd);
  while (w && w->windowClass != WindowClass::kDialog) w = FindWindowObject(w->parent);
  return w;
}

// Builds the dialog and its controls from the template and registers them. No messages are sent,
// and the front end is not told. The caller gets a handle whose objects live until
// DestroyWindowTree.
HWND CreateDialogWindow(const DialogTemplate& dialog, HWND owner) {
  auto window = std::make_unique<Window>();
  Window& w = *window;
  w.handle = NewHandle();
  w.windowClass = WindowClass::kDialog;
  w.templateId = dialog.id;
  w.style = dialog.style;
  w.text = dialog.caption;
  w.parent = nullptr;
  LOGFONTW font = TemplateFont(dialog);
  w.ownFont = CreateFontIndirectW(&font);
  w.font = w.ownFont;
  w.baseUnits = MeasureFont(font);
  // Dialog units are quarters of the average character width across and eighths of the font height
  // down. With base units of 6 and 13, 50 units across are 75 pixels and 14 units down are 23.
  auto mapX = [&](int units) { return MulDiv(units, w.baseUnits.averageWidth, 4); };
  auto mapY = [&](int units) { return MulDiv(units, w.baseUnits.height, 8); };

  LONG left = mapX(dialog.x);
  LONG top = mapY(dialog.y);
  if (Window* ownerWindow = FindWindowObject(owner)) {
    POINT origin = ClientOrigin(*ownerWindow);
    // The template position is relative to the owner's client area; without a known owner it is
    // taken as a screen position.
    left += origin.x;
    top += origin.y;
  }
  LONG width = mapX(dialog.cx);
  LONG height = mapY(dialog.cy);
  if ((dialog.style & WS_CAPTION) == WS_CAPTION) {
    // The template size describes the client area, so the frame and caption are added around it.
    width += 2 * kFrameWidth;
    height += 2 * kFrameWidth + kCaptionHeight;
  }
  w.rect = {left, top, left + width, top + height};
  HWND handle = w.handle;
  // Moving the pointer into the map leaves the Window where it is, so the reference w stays valid
  // for the loop below.
  TheRegistry().windows.emplace(Key(handle), std::move(window));

  for (const ControlTemplate& control : dialog.controls) {
    auto child = std::make_unique<Window>();
    Window& c = *child;
    c.handle = NewHandle();
    c.windowClass = ClassOf(control);
    c.id = control.id;
    c.style = control.style;
    // A combo box's text is its selected item, so the template caption is dropped.
    c.text = c.windowClass == WindowClass::kComboBox ? L"" : control.caption;
    c.parent = handle;
    c.visible = (control.style & WS_VISIBLE) != 0;
    c.enabled = (control.style & WS_DISABLED) == 0;
    c.font = w.ownFont;
    LONG x = mapX(control.x);
    LONG y = mapY(control.y);
    c.rect = {x, y, x + mapX(control.cx), y + mapY(control.cy)};
    // The first default push button in the template provides the default id.
    if (control.Kind() == ControlKind::kDefPushButton && w.defId == 0) w.defId = control.id;
    w.children.push_back(c.handle);
    TheRegistry().windows.emplace(Key(c.handle), std::move(child));
  }
  return handle;
}

void DestroyWindowTree(HWND hWnd) {
  Registry& registry = TheRegistry();
  auto it = registry.windows.find(Key(hWnd));
  if (it == registry.windows.end()) return;
  // The window leaves the registry before its children are destroyed, so lookups of it fail from
  // here on, while the local pointer keeps the object alive to the end of the function.
  std::unique_ptr<Window> window = std::move(it->second);
  registry.windows.erase(it);
  for (HWND child : window->children) DestroyWindowTree(child);
  if (registry.focus == hWnd) registry.focus = nullptr;
  // Both MFC-style objects lose their handle, so neither goes on naming a destroyed window.
  if (window->attached) window->attached->m_hWnd = nullptr;
  if (window->wrapper) window->wrapper->m_hWnd = nullptr;
  // The font goes last, since the controls were created with the same handle. A font set later by
  // WM_SETFONT is not owned by the window and is left alone.
  if (window->ownFont) DeleteObject(window->ownFont);
}

// Handles text and font messages for all classes first and passes the rest to the class's own
// procedure. It bypasses any attached object, so code that wants the object to see a message has
// to use SendMessageW.
LRESULT DefaultWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowObject(hWnd);
  if (!w) return 0;
  switch (message) {
    case WM_SETTEXT: {
      // The text is copied before the window's own is replaced, so lParam may point into the old
      // text.
      std::wstring text = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
      if (w->windowClass == WindowClass::kComboBox) return FALSE;
      w->text = std::move(text);
      if (w->windowClass == WindowClass::kEdit) {
        // The caret and view are reset before EN_CHANGE goes out, so a handler that reads or edits
        // the control finds positions valid for the new text.
        w->selStart = w->selEnd = w->caret = w->firstVisible = 0;
        NotifyParent(hWnd, EN_CHANGE);
      }
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      std::wstring text = w->text;
      if (w->windowClass == WindowClass::kComboBox)
        text = w->curSel >= 0 ? w->items[static_cast<std::size_t>(w->curSel)] : L"";
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      return CopyText(text, wParam, lParam);
    }
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    default:
      break;
  }
  switch (w->windowClass) {
    case WindowClass::kEdit:
      return EditProc(*w, message, wParam, lParam);
    case WindowClass::kButton:
      return ButtonProc(*w, message, wParam, lParam);
    case WindowClass::kComboBox:
      return ComboProc(*w, message, wParam, lParam);
    case WindowClass::kDialog:
      return DialogProc(*w, message, wParam, lParam);
    case WindowClass::kStatic:
      return 0;
  }
  return 0;
}

// The parent handles the command before this returns. A handler may change or destroy windows, so
// callers make the notification their last use of the control. Windows without a parent send
// nothing.
void NotifyParent(HWND control, UINT code) {
  Window* c = FindWindowObject(control);
  if (!c || !c->parent) return;
  SendMessageW(c->parent, WM_COMMAND, MAKEWPARAM(static_cast<UINT>(c->id), code),
               reinterpret_cast<LPARAM>(control));
}

RECT ClientRectOnScreen(HWND hWnd) {
  Window* w = FindWindowObject(hWnd);
  if (!w) return {};
  POINT origin = ClientOrigin(*w);
  POINT size = ClientSize(*w);
  return {origin.x, origin.y, origin.x + size.x, origin.y + size.y};
}

// Replaces the selection, or inserts at it when it is empty, as typing does. It answers whether
// anything was done; on false the text is untouched and no EN_CHANGE is sent.
bool ReplaceEditSelection(HWND edit, const std::wstring& text) {
  Window* w = FindWindowObject(edit);
  if (!w || w->windowClass != WindowClass::kEdit) return false;
  // Selected text makes room for the new. With "abcdef", 2 to 4 selected and a limit of 7, 4
  // characters are kept and 3 fit, so "WXYZ" gives "abWXYef" with the caret at 5.
  int kept = TextLength(*w) - (w->selEnd - w->selStart);
  int room = std::max(0, w->limit - kept);
  std::wstring inserted =
      text.substr(0, static_cast<std::size_t>(std::min<int>(room, static_cast<int>(text.size()))));
  // Empty text over a real selection still goes on, and deletes the selection.
  if (inserted.empty() && w->selStart == w->selEnd) return false;
  w->text.replace(static_cast<std::size_t>(w->selStart),
                  static_cast<std::size_t>(w->selEnd - w->selStart), inserted);
  w->caret = w->selStart + static_cast<int>(inserted.size());
  w->selStart = w->selEnd = w->caret;
  ScrollCaret(*w);
  NotifyParent(edit, EN_CHANGE);
  return true;
}

// Updates the check state as a user's click would, then notifies the parent, so the handler
// already reads the new state. Whether the button is enabled or visible is not tested here;
// callers have to check that.
void ClickButton(HWND button) {
  Window* w = FindWindowObject(button);
  if (!w || w->windowClass != WindowClass::kButton) return;
  DWORD kind = w->style & BS_TYPEMASK;
  if (kind == BS_AUTORADIOBUTTON) {
    // The group runs from the last control with WS_GROUP at or before this one to the
    // next one with WS_GROUP.
    Window* parent = FindWindowObject(w->parent);
    if (parent) {
      const std::vector<HWND>& siblings = parent->children;
      auto self = std::find(siblings.begin(), siblings.end(), button);
      auto first = self;
      // Walks back until a control with WS_GROUP or the first child is reached; the button itself
      // may be the one that starts the group.
      while (first != siblings.begin()) {
        Window* s = FindWindowObject(*first);
        if (s && (s->style & WS_GROUP)) break;
        --first;
      }
      for (auto it = first; it != siblings.end(); ++it) {
        Window* s = FindWindowObject(*it);
        if (!s) continue;
        // The group's own first control carries WS_GROUP too, so it must not end the loop.
        if (it != first && (s->style & WS_GROUP)) break;
        if (s->windowClass == WindowClass::kButton &&
            (s->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          s->check = *it == button ? BST_CHECKED : BST_UNCHECKED;
      }
    }
    w->check = BST_CHECKED;
  } else if (kind == BS_AUTOCHECKBOX) {
    w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  }
  NotifyParent(button, BN_CLICKED);
}

void OfferFocus(HWND dialog) {
  Window* w = FindWindowObject(dialog);
  if (!w || !w->visible || w->ended) return;
  // A nonzero answer means the dialog wants to keep the focus; otherwise it is cleared if it lies
  // in this dialog, and focus in another dialog is left alone.
  if (SendMessageW(dialog, WM_ACAD_KEEPFOCUS, 0, 0) != 0) return;
  Window* focused = OwningDialog(GetFocus());
  if (focused == w) SetFocus(nullptr);
}

// Hides the dialog while an editor command runs; EndEditorCommand is the counterpart. The focus is
// saved before it is cleared, and the state is complete before the front end hears of the hiding.
void BeginEditorCommand(HWND dialog) {
  Window* w = FindWindowObject(dialog);
  if (!w || w->windowClass != WindowClass::kDialog) return;
  if (OwningDialog(GetFocus()) == w) w->savedFocus = GetFocus();
  ++w->editorCommands;
  w->inEditorCommand = true;
  SetFocus(nullptr);
  SetVisible(*w, false);
}

void EndEditorCommand(HWND dialog, bool restore) {
  Window* w = FindWindowObject(dialog);
  if (!w || w->windowClass != WindowClass::kDialog) return;
  w->inEditorCommand = false;
  // A dialog that ended during the command stays hidden even when restoring is asked for.
  if (!restore || w->ended) return;
  SetVisible(*w, true);
  // The control that had the focus may have been destroyed meanwhile, so its handle is looked up
  // first.
  if (FindWindowObject(w->savedFocus)) SetFocus(w->savedFocus);
}

}  // namespace cad::ui

using cad::ui::FindWindowObject;
using cad::ui::Window;
using cad::ui::WindowClass;

extern "C" {

// The attached object sees the message first and decides whether default handling follows. A null
// or unknown handle gives 0, which lets callers pass on a failed GetDlgItem result.
LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowObject(hWnd);
  if (!w) return 0;
  if (w->attached) return w->attached->WindowProc(msg, wParam, lParam);
  return cad::ui::DefaultWindowProc(hWnd, msg, wParam, lParam);
}

BOOL IsWindow(HWND hWnd) { return FindWindowObject(hWnd) != nullptr; }

HWND GetParent(HWND hWnd) {
  Window* w = FindWindowObject(hWnd);
  return w ? w->parent : nullptr;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Window* dialog = FindWindowObject(hDlg);
  if (!dialog) return nullptr;
  Window* child = cad::ui::ChildById(*dialog, nIDDlgItem);
  return child ? child->handle : nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
  Window* w = FindWindowObject(hWnd);
  // A window without a parent, such as a dialog, answers 0.
  return w && w->parent ? w->id : 0;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  Window* w = FindWindowObject(hWnd);
  if (!w || !lpRect) return FALSE;
  *lpRect = w->rect;
  if (Window* parent = FindWindowObject(w->parent)) {
    POINT origin = cad::ui::ClientOrigin(*parent);
    lpRect->left += origin.x;
    lpRect->right += origin.x;
    lpRect->top += origin.y;
    lpRect->bottom += origin.y;
  }
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  Window* w = FindWindowObject(hWnd);
  if (!w || !lpRect) return FALSE;
  POINT size = cad::ui::ClientSize(*w);
  *lpRect = {0, 0, size.x, size.y};
  return TRUE;
}

// Coordinates are relative to the parent's client area for a control and to the screen for a
// dialog. Negative sizes become 0.
BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL) {
  Window* w = FindWindowObject(hWnd);
  if (!w) return FALSE;
  w->rect = {x, y, x + std::max(nWidth, 0), y + std::max(nHeight, 0)};
  // A new width changes how many characters fit, so the caret is brought back into view.
  if (w->windowClass == WindowClass::kEdit) cad::ui::ScrollCaret(*w);
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  Window* w = FindWindowObject(hWnd);
  if (!w || !lpPoint) return FALSE;
  POINT origin = cad::ui::ClientOrigin(*w);
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  Window* w = FindWindowObject(hWnd);
  if (!w || !lpPoint) return FALSE;
  POINT origin = cad::ui::ClientOrigin(*w);
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  // Any control of the dialog works as well as the dialog itself, since the base units come from
  // the owning dialog.
  Window* w = cad::ui::OwningDialog(hDlg);
  if (!w || !lpRect) return FALSE;
  lpRect->left = MulDiv(lpRect->left, w->baseUnits.averageWidth, 4);
  lpRect->right = MulDiv(lpRect->right, w->baseUnits.averageWidth, 4);
  lpRect->top = MulDiv(lpRect->top, w->baseUnits.height, 8);
  lpRect->bottom = MulDiv(lpRect->bottom, w->baseUnits.height, 8);
  return TRUE;
}

// SW_HIDE hides and every other command shows. The result is the previous visibility, not success.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = FindWindowObject(hWnd);
  if (!w) return FALSE;
  BOOL was = w->visible;
  cad::ui::SetVisible(*w, nCmdShow != SW_HIDE);
  if (nCmdShow == SW_HIDE) {
    HWND focus = GetFocus();
    // Hiding a window also takes the focus from any of its descendants, found by walking up from
    // the focused window.
    for (HWND h = focus; h; h = GetParent(h))
      if (h == hWnd) SetFocus(nullptr);
  }
  return was;
}

// A control counts as visible when it and every window above it are, so the controls of a hidden
// dialog answer FALSE with their own flags unchanged.
BOOL IsWindowVisible(HWND hWnd) {
  for (Window* w = FindWindowObject(hWnd); w; w = FindWindowObject(w->parent))
    if (!w->visible) return FALSE;
  return FindWindowObject(hWnd) != nullptr;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  Window* w = FindWindowObject(hWnd);
  if (!w) return FALSE;
  // The result tells whether the window was disabled before, not whether the call succeeded.
  BOOL wasDisabled = !w->enabled;
  w->enabled = bEnable != FALSE;
  if (!w->enabled && GetFocus() == hWnd) SetFocus(nullptr);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
  Window* w = FindWindowObject(hWnd);
  return w && w->enabled;
}

HWND SetFocus(HWND hWnd) {
  cad::ui::Registry& registry = cad::ui::TheRegistry();
  HWND previous = registry.focus;
  if (hWnd) {
    Window* w = FindWindowObject(hWnd);
    // A refused request leaves the focus where it was. Null is also the answer when nothing had
    // the focus before, so the result alone does not show failure.
    if (!w || !w->enabled) return nullptr;
  }
  registry.focus = hWnd;
  return previous;
}

HWND GetFocus() { return cad::ui::TheRegistry().focus; }

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (nMaxCount <= 0) return 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                       reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLengthW(HWND hWnd) {
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  Window* dialog = FindWindowObject(hDlg);
  if (!dialog) return FALSE;
  // Works by id rather than by WS_GROUP; ids without a control are skipped. A checked id outside
  // the range clears all radios in it.
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (HWND button = GetDlgItem(hDlg, id))
      SendMessageW(button, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  if (!button) return FALSE;
  SendMessageW(button, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  return static_cast<UINT>(SendMessageW(GetDlgItem(hDlg, nIDButton), BM_GETCHECK, 0, 0));
}

// Marks the dialog as ended and hides it, but does not destroy it. The flag and result are set
// first, so the front end finds them when it is told of the hiding.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  Window* w = FindWindowObject(hDlg);
  if (!w || w->windowClass != WindowClass::kDialog) return FALSE;
  w->ended = true;
  w->result = nResult;
  cad::ui::SetVisible(*w, false);
  return TRUE;
}

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) return nullptr;
  cad::ui::Registry& registry = cad::ui::TheRegistry();
  auto handle = registry.nextHandle++;
  cad::ui::Font font;
  font.logFont = *lplf;
  // Guarantees a terminated face name, which the comparison in ProportionsOf depends on.
  font.logFont.lfFaceName[LF_FACESIZE - 1] = L'\0';
  registry.fonts.emplace(handle, std::move(font));
  return reinterpret_cast<HFONT>(handle);
}

int GetObjectW(HGDIOBJ h, int cbBuffer, LPVOID lpvObject) {
  cad::ui::Font* font = cad::ui::FindFont(h);
  if (!font) return 0;
  // A null buffer asks for the size needed; a buffer that is too small gets nothing and the answer
  // 0.
  if (!lpvObject) return static_cast<int>(sizeof(LOGFONTW));
  if (cbBuffer < static_cast<int>(sizeof(LOGFONTW))) return 0;
  std::memcpy(lpvObject, &font->logFont, sizeof(LOGFONTW));
  return static_cast<int>(sizeof(LOGFONTW));
}

BOOL DeleteObject(HGDIOBJ ho) {
  cad::ui::Registry& registry = cad::ui::TheRegistry();
  auto it = registry.fonts.find(cad::ui::Key(ho));
  if (it == registry.fonts.end()) return FALSE;
  // The entry is taken out of the registry before the CFont objects lose their handles. The
  // wrapper dies with this local at the end, so pointers from FontWrapper must not outlive the
  // font.
  cad::ui::Font font = std::move(it->second);
  registry.fonts.erase(it);
  if (font.owner) font.owner->m_hObject = nullptr;
  if (font.wrapper) font.wrapper->m_hObject = nullptr;
  return TRUE;
}

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  long long product = static_cast<long long>(nNumber) * nNumerator;
  // Adding half the divisor to the magnitude rounds halves away from zero: 7 * 6 / 4 is 10.5 and
  // gives 11, and -7 gives -11. The 64-bit product cannot overflow.
  long long half = std::llabs(static_cast<long long>(nDenominator)) / 2;
  bool negative = (product < 0) != (nDenominator < 0);
  long long magnitude =
      (std::llabs(product) + half) / std::llabs(static_cast<long long>(nDenominator));
  long long result = negative ? -magnitude : magnitude;
  // Overflow and a zero divisor answer -1, which is also a possible true result.
  if (result > 0x7FFFFFFF || result < -0x7FFFFFFFLL - 1) return -1;
  return static_cast<int>(result);
}

}  // extern "C"

namespace cad::ui {

// The font registry's side of CFont: owners and FromHandle wrappers.
void SetFontOwner(HFONT font, CFont* owner) {
  if (Font* f = FindFont(font)) f->owner = owner;
}

CFont* FontWrapper(HFONT font) {
  Font* f = FindFont(font);
  if (!f) return nullptr;
  // An owning CFont is preferred; otherwise one wrapper is made and kept, so repeated calls for a
  // font return the same object.
  if (f->owner) return f->owner;
  if (!f->wrapper) {
    f->wrapper = std::make_unique<CFont>();
    f->wrapper->m_hObject = font;
  }
  return f->wrapper.get();
}

}  // namespace cad::ui
