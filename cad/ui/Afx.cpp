// The class library's strings, run-time classes, message routing, windows, controls and
// fonts, over the stand-in window system.
#include "cad/sdk/AcUi.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "cad/ui/WindowSystem.h"

// ---------------------------------------------------------------------------------------
// CString

CString::CString(LPCWSTR text) : m_text(text ? text : L"") {}

// A negative repeat gives an empty string. Without std::max the cast to size_t would turn -1 into
// a huge length.
CString::CString(wchar_t ch, int repeat)
    : m_text(static_cast<std::size_t>(std::max(repeat, 0)), ch) {}

// An index outside the text, the length itself included, answers a null character instead of
// reading past the end.
wchar_t CString::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? m_text[static_cast<std::size_t>(index)] : L'\0';
}

CString CString::Left(int count) const {
  return CString(m_text.substr(0, static_cast<std::size_t>(std::clamp(count, 0, GetLength()))));
}

// For "drawing" and count 3, the tail starts at 7 - 3 = 4 and gives "ing". A negative count gives
// an empty string, and one beyond the length the whole text.
CString CString::Right(int count) const {
  int n = std::clamp(count, 0, GetLength());
  return CString(m_text.substr(static_cast<std::size_t>(GetLength() - n)));
}

// The full length is more than can remain after first; the other overload cuts it to what is left.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// The start is clamped before the count, because the room left depends on it. For "abcdef", Mid(4,
// 10) has start 4 and n 2, giving "ef"; Mid(9, 1) has start 6 and n 0, giving "". The clamp also
// keeps substr from throwing on a start beyond the end.
CString CString::Mid(int first, int count) const {
  int start = std::clamp(first, 0, GetLength());
  int n = std::clamp(count, 0, GetLength() - start);
  return CString(m_text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n)));
}

// A start at or past the end answers -1, so a search in an empty string finds nothing.
int CString::Find(wchar_t ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  std::size_t at = m_text.find(ch, static_cast<std::size_t>(start));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

// A bad index or a count below 1 leaves the text alone. A count that runs past the end is cut
// there by erase. The answer is the length afterwards, changed or not.
int CString::Delete(int index, int count) {
  if (index >= 0 && index < GetLength() && count > 0)
    m_text.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  return GetLength();
}

// The old text is cleared before the arguments are read, so no argument may point into this
// string's own characters. A null format, or one that cannot be formatted, leaves the string
// empty.
void CString::Format(LPCWSTR format, ...) {
  m_text.clear();
  if (!format) return;
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // vswprintf uses up the argument list, so each try has to start it afresh.
    va_list args;
    va_start(args, format);
    int written = std::vswprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (written >= 0) {
      m_text.assign(buffer.data(), static_cast<std::size_t>(written));
      return;
    }
    // vswprintf reports -1 both for too small a buffer and for a bad format.
    if (buffer.size() >= (1u << 20)) return;
    // Sizes go 256, 1024, 4096 and so on up to 1048576 characters. A failure at that last size
    // gives up, which is what ends the loop for a bad format.
    buffer.resize(buffer.size() * 4);
  }
}

// The text is only ever lengthened here, padded with nulls, so its existing characters survive.
// The pointer is good until the string next changes size. Call ReleaseBuffer after writing:
// GetBuffer(100) on "ab" leaves m_text 100 characters long until then.
LPWSTR CString::GetBuffer(int minLength) {
  std::size_t room = static_cast<std::size_t>(std::max(minLength, GetLength()));
  m_text.resize(room);
  return m_text.data();
}

// A negative length cuts at the first null, which drops the padding GetBuffer added. Any other
// length is capped at the current size, so this call never lengthens the text.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0)
    m_text.resize(std::wcslen(m_text.c_str()));
  else
    m_text.resize(std::min(static_cast<std::size_t>(newLength), m_text.size()));
}

CString& CString::operator=(LPCWSTR text) {
  m_text = text ? text : L"";
  return *this;
}

CString& CString::operator+=(const CString& other) {
  m_text += other.m_text;
  return *this;
}

CString& CString::operator+=(wchar_t ch) {
  m_text += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString sum(a);
  sum += b;
  return sum;
}

// ---------------------------------------------------------------------------------------
// Run-time classes

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // The walk starts at the class itself, so a class counts as derived from itself. Descriptors are
  // compared by address, not by name; a null base matches nothing.
  for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass)
    if (cls == base) return TRUE;
  return FALSE;
}

// The null base class marks the root and ends the walk in IsDerivedFrom.
const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

// Each pair must match the real C++ inheritance: IsKindOf relies on this chain, and
// CGdiObject::Attach casts to CFont on its word.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)

// ---------------------------------------------------------------------------------------
// Message routing

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The entry with a null pfn ends the list, and the null base getter in the map ends the chain.
  // Both lookups below stop on these two marks.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Maps are searched from the object's own class up through its bases, so a derived class's entry
// wins over a base's. An entry matches on the notification code and on an id range with both ends
// included.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry) {
      if (entry->nMessage == WM_COMMAND && entry->nCode == static_cast<UINT>(nCode) &&
          nID >= entry->nID && nID <= entry->nLastID) {
        // The handler's result is dropped: finding an entry is enough to count the command as
        // handled.
        entry->pfn(this, nID, 0, 0);
        return TRUE;
      }
    }
  }
  return FALSE;
}

// Looks up every message but WM_COMMAND, in the same derived-to-base order as OnCmdMsg.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
  // Command entries are told apart by id and code, so matching on the message alone would pick the
  // wrong handler.
  if (message == WM_COMMAND) return nullptr;
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry)
      if (entry->nMessage == message) return entry;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// CWnd

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
  // The window may already be gone, or may be tied to another object: a wrapper made by FromHandle
  // holds the handle without being attached. Only a link to this object is cleared, and the window
  // itself is not destroyed.
  if (cad::ui::Window* w = cad::ui::FindWindowObject(m_hWnd))
    if (w->attached == this) w->attached = nullptr;
}

// An attached object takes precedence. Otherwise a wrapper is made on first use and kept by the
// window, so later calls answer the same pointer; callers must not delete it. The wrapper's class
// follows the window's class, which lets callers cast the result to CEdit, CButton or CComboBox.
CWnd* CWnd::FromHandle(HWND hWnd) {
  cad::ui::Window* w = cad::ui::FindWindowObject(hWnd);
  if (!w) return nullptr;
  if (w->attached) return w->attached;
  if (!w->wrapper) {
    switch (w->windowClass) {
      case cad::ui::WindowClass::kEdit:
        w->wrapper = std::make_unique<CEdit>();
        break;
      case cad::ui::WindowClass::kButton:
        w->wrapper = std::make_unique<CButton>();
        break;
      case cad::ui::WindowClass::kComboBox:
        w->wrapper = std::make_unique<CComboBox>();
        break;
      default:
        w->wrapper = std::make_unique<CWnd>();
        break;
    }
    // The handle is set directly rather than through Attach, which leaves the window free for a
    // real object to attach later.
    w->wrapper->m_hWnd = hWnd;
  }
  return w->wrapper.get();
}

// Keeps the link one to one: refused when the window does not exist, when this object already has
// a handle, or when another object is attached.
BOOL CWnd::Attach(HWND hWnd) {
  cad::ui::Window* w = cad::ui::FindWindowObject(hWnd);
  if (!w || m_hWnd || w->attached) return FALSE;
  w->attached = this;
  m_hWnd = hWnd;
  return TRUE;
}

// Ends the link but leaves the window alive, and hands its handle back to the caller.
HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (cad::ui::Window* w = cad::ui::FindWindowObject(hWnd))
    if (w->attached == this) w->attached = nullptr;
  m_hWnd = nullptr;
  return hWnd;
}

// A control id that the parent lacks yields a null handle, which Attach refuses with FALSE.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (!pParent) return FALSE;
  return Attach(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

// Commands go through OnCommand, other messages through the message maps. Whatever finds no
// handler, commands included, falls through to the default procedure.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) return 0;
  } else if (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message)) {
    return entry->pfn(this, 0, wParam, lParam);
  }
  return DefWindowProc(message, wParam, lParam);
}

// The low half of wParam is the control id and the high half the code: 0x030003E9 is id 1001 with
// EN_CHANGE (0x0300).
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return cad::ui::DefaultWindowProc(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowTextW(m_hWnd, text ? text : L""); }

int CWnd::GetWindowText(LPTSTR buffer, int nMaxCount) const {
  // Emptied first, so the caller has a terminated string even when the window is gone and nothing
  // is copied.
  if (buffer && nMaxCount > 0) buffer[0] = L'\0';
  return ::GetWindowTextW(m_hWnd, buffer, nMaxCount);
}

void CWnd::GetWindowText(CString& text) const {
  int length = GetWindowTextLength();
  // One extra character for the terminator, which the resize below takes off again.
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  int copied = ::GetWindowTextW(m_hWnd, buffer.data(), length + 1);
  buffer.resize(static_cast<std::size_t>(std::max(copied, 0)));
  text = CString(buffer);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

void CWnd::GetWindowRect(LPRECT rect) const {
  // A failed call gives an all-zero rectangle rather than leaving the caller's old values.
  if (rect && !::GetWindowRect(m_hWnd, rect)) *rect = {};
}

void CWnd::GetClientRect(LPRECT rect) const {
  if (rect && !::GetClientRect(m_hWnd, rect)) *rect = {};
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

// Turns edges into a size: 10, 20, 110, 50 becomes position 10, 20 with width 100 and height 30.
void CWnd::MoveWindow(LPCRECT rect, BOOL bRepaint) {
  if (rect)
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, bRepaint);
}

void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }

// The system call converts single points, so the two corners are converted separately and put back
// together.
void CWnd::ScreenToClient(LPRECT rect) const {
  if (!rect) return;
  POINT topLeft{rect->left, rect->top};
  POINT bottomRight{rect->right, rect->bottom};
  ::ScreenToClient(m_hWnd, &topLeft);
  ::ScreenToClient(m_hWnd, &bottomRight);
  *rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }

void CWnd::ClientToScreen(LPRECT rect) const {
  if (!rect) return;
  POINT topLeft{rect->left, rect->top};
  POINT bottomRight{rect->right, rect->bottom};
  ::ClientToScreen(m_hWnd, &topLeft);
  ::ClientToScreen(m_hWnd, &bottomRight);
  *rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
// Answers the object of the window that had the focus before, or null when there was none.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

// Drawing is the front end's business: it shows the current state whenever it draws.
void CWnd::Invalidate(BOOL) {}
void CWnd::UpdateWindow() {}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
// Null when there is no such control; otherwise possibly a wrapper that FromHandle makes on the
// spot.
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

CFont* CWnd::GetFont() const {
  return cad::ui::FontWrapper(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? static_cast<HFONT>(*pFont) : nullptr),
              bRedraw);
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

// Answers the first checked id in the inclusive range. 0 means none is checked, so 0 cannot serve
// as a button id here.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
  return 0;
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
  ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}
UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
  return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

// ---------------------------------------------------------------------------------------
// Controls

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
  if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

// Start is in the low half and end in the high half. Reading them as signed shorts turns 0xFFFF
// into -1, so -1 keeps its special meaning; positions above 32767 need the overload with two ints.
void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
  SetSel(static_cast<short>(LOWORD(dwSelection)), static_cast<short>(HIWORD(dwSelection)),
         bNoScroll);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD start = 0;
  DWORD end = 0;
  // Passing addresses brings back full 32-bit positions, where the packed answer has 16 bits for
  // each. The zeros set above stand when no window answers.
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  nStartChar = static_cast<int>(start);
  nEndChar = static_cast<int>(end);
}

DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }

void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
  SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}

int CEdit::LineLength(int nLine) const {
  return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(nLine)));
}

int CEdit::LineIndex(int nLine) const {
  return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine)));
}

// The line count is ignored; only the horizontal scroll is passed on.
BOOL CEdit::LineScroll(int, int nChars) {
  return static_cast<BOOL>(SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars)));
}

void CEdit::SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }

int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }

int CComboBox::AddString(LPCTSTR lpszString) {
  // Without a window SendMessage would answer 0, which reads as a valid index, so the error is
  // returned here. The other index-returning methods do the same.
  if (!m_hWnd) return static_cast<int>(CB_ERR);
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
}

int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
  if (!m_hWnd) return static_cast<int>(CB_ERR);
  return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nIndex),
                                      reinterpret_cast<LPARAM>(lpszString)));
}

int CComboBox::DeleteString(UINT nIndex) {
  if (!m_hWnd) return static_cast<int>(CB_ERR);
  return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex));
}

void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }

int CComboBox::GetCurSel() const {
  return m_hWnd ? static_cast<int>(SendMessage(CB_GETCURSEL)) : static_cast<int>(CB_ERR);
}

int CComboBox::SetCurSel(int nSelect) {
  if (!m_hWnd) return static_cast<int>(CB_ERR);
  return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect)));
}

int CComboBox::GetLBTextLen(int nIndex) const {
  if (!m_hWnd) return static_cast<int>(CB_ERR);
  return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)));
}

// CB_GETLBTEXT is given no buffer size, so the length must be asked first and the buffer made to
// fit, terminator included. A negative length, as for a bad index or no window, empties the text.
void CComboBox::GetLBText(int nIndex, CString& text) const {
  int length = GetLBTextLen(nIndex);
  if (length < 0) {
    text.Empty();
    return;
  }
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(static_cast<std::size_t>(length));
  text = CString(buffer);
}

// ---------------------------------------------------------------------------------------
// Fonts

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  HGDIOBJ handle = m_hObject;
  // Cleared before the handle is deleted, so the object never holds a dead handle and a second
  // call just answers FALSE.
  m_hObject = nullptr;
  return ::DeleteObject(handle);
}

// On success this object owns the handle, and its destructor deletes it. An object that already
// holds one refuses, since overwriting it would leak the first.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (m_hObject || !hObject) return FALSE;
  m_hObject = hObject;
  // Only a CFont may be registered as a font's owner; the check is what makes the casts below
  // valid.
  if (IsKindOf(RUNTIME_CLASS(CFont)))
    cad::ui::SetFontOwner(static_cast<HFONT>(hObject), static_cast<CFont*>(this));
  return TRUE;
}

// The caller takes over the handle. The owner link is removed first, so the window system keeps no
// pointer to an object that may soon be gone.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ handle = m_hObject;
  if (handle && IsKindOf(RUNTIME_CLASS(CFont)))
    cad::ui::SetFontOwner(static_cast<HFONT>(handle), nullptr);
  m_hObject = nullptr;
  return handle;
}

CFont* CFont::FromHandle(HFONT hFont) { return cad::ui::FontWrapper(hFont); }

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
  // Checked before creating anything: a font made first would leak when Attach refused it. If
  // creation itself fails, Attach refuses the null handle.
  if (m_hObject || !lpLogFont) return FALSE;
  return Attach(::CreateFontIndirectW(lpLogFont));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName) {
  LOGFONT font{};
  // The size is in tenths of a point, and an inch has 72 points, hence 720. At 96 dpi, for
  // instance, 90 (9 points) gives 90 * 96 / 720 = 12, stored as -12 because a negative height
  // means character height.
  font.lfHeight = -MulDiv(nPointSize, cad::ui::kScreenDpi, 720);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  // At most 31 characters are copied into the zeroed structure, so the name always stays
  // terminated.
  if (lpszFaceName) std::wcsncpy(font.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&font);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
  if (!pLogFont) return 0;
  return ::GetObjectW(m_hObject, static_cast<int>(sizeof(LOGFONT)), pLogFont);
}
