// The subset of the dialog class library (CAcUiDialog and the MFC classes under it) that
// the module calls, declared in our own words. Implemented by the stand-in host (cad/ui).
//
// Text is wide (wchar_t). A class wrapping a window (CWnd and below) refers to it through
// m_hWnd; when the window is destroyed m_hWnd becomes NULL, and every call on a wrapper
// without a window does nothing and answers 0.
#pragma once

#include <cstdarg>
#include <string>

#include "cad/sdk/WinApi.h"

#ifndef afx_msg
#define afx_msg
#endif

// The host asks a shown dialog with this message whether it keeps the keyboard focus;
// a nonzero answer keeps it.
inline constexpr UINT WM_ACAD_KEEPFOCUS = WM_USER + 0x6D01;

// ---------------------------------------------------------------------------------------
// CString: the library's wide string.

class CString {
 public:
  CString() = default;
  CString(LPCWSTR text);  // NULL gives the empty string
  CString(const std::wstring& text) : m_text(text) {}
  CString(wchar_t ch, int repeat = 1);

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  wchar_t GetAt(int index) const;  // L'\0' outside the text
  operator LPCWSTR() const { return m_text.c_str(); }
  const std::wstring& Str() const { return m_text; }

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  int Find(wchar_t ch, int start = 0) const;  // -1 when absent
  int Delete(int index, int count = 1);       // answers the new length

  // Formats like swprintf; the format must be a literal of the caller, never outside
  // text. A result that cannot be formatted leaves the string empty.
  void Format(LPCWSTR format, ...);

  // Room for at least minLength characters; the text is then up to its first null after
  // ReleaseBuffer(-1), or newLength characters.
  LPWSTR GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

  CString& operator=(LPCWSTR text);
  CString& operator+=(const CString& other);
  CString& operator+=(wchar_t ch);
  friend CString operator+(const CString& a, const CString& b);
  friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
  friend bool operator==(const CString& a, LPCWSTR b) { return a.m_text == (b ? b : L""); }

 private:
  std::wstring m_text;
};

// ---------------------------------------------------------------------------------------
// Run-time class information.

class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  const CRuntimeClass* m_pBaseClass;

  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)             \
 public:                                        \
  static const CRuntimeClass class##class_name; \
  const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                    \
  const CRuntimeClass class_name::class##class_name = {                                   \
      #class_name, static_cast<int>(sizeof(class_name)), RUNTIME_CLASS(base_class_name)}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  BOOL IsKindOf(const CRuntimeClass* cls) const;
};

// ---------------------------------------------------------------------------------------
// Message maps. A class routes window messages and command notifications to its member
// functions through a table written with the macros below; a message that the class's
// table does not handle is looked up in its base class's table, and so on.
// DECLARE_DYNAMIC and DECLARE_MESSAGE_MAP declare their functions `override`, so a class
// using them marks its other overrides `override` as well.

class CCmdTarget;

// Calls the entry's member function on the target; id is the command id (ranges).
using AFX_PMSG = LRESULT (*)(CCmdTarget* target, UINT id, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND for notifications, else the message; 0 ends the table
  UINT nCode;     // notification code (WM_COMMAND only)
  UINT nID;       // first and last control id (WM_COMMAND only)
  UINT nLastID;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {
#define END_MESSAGE_MAP()                                                                      \
  { 0, 0, 0, 0, nullptr }                                                                      \
  }                                                                                            \
  ;                                                                                            \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
  return &messageMap;                                                                          \
  }

// Handlers are named as pointers to members: ON_BN_CLICKED(102, &CMaindlg::OnEquals).

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                 \
  {(message), 0, 0, 0, [](CCmdTarget* target, UINT, WPARAM wp, LPARAM lp) -> LRESULT { \
     return (static_cast<ThisClass*>(target)->*(memberFxn))(wp, lp);                   \
   }},

// void memberFxn()
#define ON_CONTROL(code, id, memberFxn)                                                      \
  {WM_COMMAND, (code), (id), (id), [](CCmdTarget* target, UINT, WPARAM, LPARAM) -> LRESULT { \
     (static_cast<ThisClass*>(target)->*(memberFxn))();                                      \
     return 0;                                                                               \
   }},

// void memberFxn(UINT id), for every id from id to idLast
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)            \
  {WM_COMMAND, (code), (id), (idLast),                           \
   [](CCmdTarget* target, UINT nID, WPARAM, LPARAM) -> LRESULT { \
     (static_cast<ThisClass*>(target)->*(memberFxn))(nID);       \
     return 0;                                                   \
   }},

#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) ON_CONTROL_RANGE(0, id, idLast, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  // Looks the command up in the message maps, most derived first; calls the first entry
  // with this code whose id range holds nID. FALSE when none does.
  virtual BOOL OnCmdMsg(UINT nID, int nCode);
  // The first entry for a message other than WM_COMMAND, most derived map first; NULL
  // when none.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---------------------------------------------------------------------------------------
// Windows and controls.

class CFont;
class CDataExchange;

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  HWND m_hWnd = nullptr;

  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  ~CWnd() override;

  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The wrapper of a window: the object attached to it, else one the window system keeps
  // until the window is destroyed. NULL for a handle that names no window.
  static CWnd* FromHandle(HWND hWnd);
  // Attaches this object to the window; FALSE when either is already attached.
  BOOL Attach(HWND hWnd);
  HWND Detach();
  // Attaches this object to the parent's control with the id; FALSE when there is none.
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // The window procedure of the window this object is attached to.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  void SetWindowText(LPCTSTR text);
  int GetWindowText(LPTSTR buffer, int nMaxCount) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;

  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL bRepaint = TRUE);
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;

  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  void Invalidate(BOOL bErase = TRUE);
  void UpdateWindow();

  CWnd* GetParent() const;
  CWnd* GetDlgItem(int nID) const;
  int GetDlgCtrlID() const;
  CFont* GetFont() const;
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);

  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;  // 0 when none
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;

 protected:
  // WM_COMMAND: routes the notification through the message maps.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // What a message that no map entry handles does.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  // Selects characters nStartChar up to nEndChar (-1: the end); nStartChar -1 removes the
  // selection. Unless bNoScroll, the caret is scrolled into view.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
  void GetSel(int& nStartChar, int& nEndChar) const;
  DWORD GetSel() const;
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  // The length of the line holding character nLine (-1: the line of the selection).
  int LineLength(int nLine = -1) const;
  int LineIndex(int nLine = -1) const;
  // Scrolls horizontally by nChars characters (a single-line edit has no lines to scroll).
  BOOL LineScroll(int nLines, int nChars = 0);
  void SetLimitText(UINT nMax);
  UINT GetLimitText() const;
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  int GetCheck() const;
  void SetCheck(int nCheck);
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  // Answers the item's index (sorted into place in a sorted list) or CB_ERR.
  int AddString(LPCTSTR lpszString);
  int InsertString(int nIndex, LPCTSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;  // CB_ERR when nothing is selected
  // Selects the item; an index outside the list clears the selection and answers CB_ERR.
  int SetCurSel(int nSelect);
  int GetLBTextLen(int nIndex) const;
  void GetLBText(int nIndex, CString& text) const;
};

// ---------------------------------------------------------------------------------------
// Fonts.

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  HGDIOBJ m_hObject = nullptr;

  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  ~CGdiObject() override;  // deletes the object it holds

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL DeleteObject();
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  // The wrapper the window system keeps for a font handle; NULL for none.
  static CFont* FromHandle(HFONT hFont);

  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  // FALSE when this object already holds a font.
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName);  // tenths of a point
  // Answers the bytes copied; 0 without a font.
  int GetLogFont(LOGFONT* pLogFont) const;
};

// ---------------------------------------------------------------------------------------
// Dialogs.

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
      : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  BOOL m_bFailed = FALSE;  // a binding failed
};

// Binds the control object to the dialog's control nIDC (once). A dialog without that
// control prints a message naming both ids and fails the exchange.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

  // Creates the dialog from its template resource (found in the module given to the
  // constructor, else along the resource chain), runs WM_INITDIALOG and the modal loop of
  // the current front end, and destroys the window. Answers the EndDialog value, or -1
  // when the template is not found or the window cannot be made.
  virtual INT_PTR DoModal();
  // Ends the modal loop once the current message is handled; answers nResult.
  void EndDialog(int nResult);

  // Binds controls (UpdateData(FALSE)) and answers TRUE: the focus is set by the system.
  virtual BOOL OnInitDialog();
  // UpdateData(TRUE), then EndDialog(IDOK).
  virtual void OnOK();
  // EndDialog(IDCANCEL).
  virtual void OnCancel();

  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;  // MAKELPARAM(id, DC_HASDEFID), 0 without a default button

  UINT m_nIDHelp = 0;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  HINSTANCE m_hResource = nullptr;  // NULL: search the resource chain

  DECLARE_MESSAGE_MAP()
};

class CAdUiBaseDialog : public CDialog {
  DECLARE_DYNAMIC(CAdUiBaseDialog)
 public:
  explicit CAdUiBaseDialog(UINT nIDTemplate, CWnd* pParent = nullptr,
                           HINSTANCE hDialogResource = nullptr);

  DECLARE_MESSAGE_MAP()
};

class CAdUiDialog : public CAdUiBaseDialog {
  DECLARE_DYNAMIC(CAdUiDialog)
 public:
  explicit CAdUiDialog(UINT nIDTemplate, CWnd* pParent = nullptr,
                       HINSTANCE hDialogResource = nullptr);

  DECLARE_MESSAGE_MAP()
};

class CAcUiDialog : public CAdUiDialog {
  DECLARE_DYNAMIC(CAcUiDialog)
 public:
  explicit CAcUiDialog(UINT nIDTemplate, CWnd* pParent = nullptr,
                       HINSTANCE hDialogResource = nullptr);

  // Hides the dialog and hands the input to the drawing editor until
  // CompleteEditorCommand or CancelEditorCommand. Call from a handler of a shown dialog.
  void BeginEditorCommand();
  // Ends the editor interaction; with restoreDialogs the dialog is shown again.
  void CompleteEditorCommand(BOOL restoreDialogs = TRUE);
  // Ends the editor interaction after a cancelled command; the dialog is shown again.
  void CancelEditorCommand();

  DECLARE_MESSAGE_MAP()
};

// Initialises the host's dialog library; call once when the module is attached.
void InitAcUiDLL();

// ---------------------------------------------------------------------------------------
// Extension-module start-up: how a module makes its resources (dialog templates) known.
//
//   static AFX_EXTENSION_MODULE g_moduleState = {};
//   on attach:  AfxInitExtensionModule(g_moduleState, hInstance);
//               new CDynLinkLibrary(g_moduleState);
//   on detach:  AfxTermExtensionModule(g_moduleState);

struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
  const char8_t* pResourceScript;  // the module's resource script, UTF-8
};

// The resource script built into this module: defined by the `resources` library that
// the module links (in place of a module image's resource section). Hidden from the
// other loaded images, each of which has its own; a Windows DLL shows only its exports.
#if defined(_WIN32)
const char8_t* AfxGetModuleResourceScript();
#else
[[gnu::visibility("hidden")]] const char8_t* AfxGetModuleResourceScript();
#endif

// Records the module and its resources in the state. FALSE when hModule is NULL.
BOOL AfxInitExtensionModuleScript(AFX_EXTENSION_MODULE& state, HMODULE hModule,
                                  const char8_t* resourceScript);

inline BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
  return AfxInitExtensionModuleScript(state, hModule, AfxGetModuleResourceScript());
}

// A module's place in the resource chain. Constructing one puts the module's resources at
// the head of the chain, where dialogs look for their templates; the chain owns it
// (AfxTermExtensionModule deletes it).
class CDynLinkLibrary : public CCmdTarget {
  DECLARE_DYNAMIC(CDynLinkLibrary)
 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
  ~CDynLinkLibrary() override;

  HMODULE m_hModule;
  HMODULE m_hResource;
};

// Takes the module's resources out of the chain and deletes its CDynLinkLibrary objects.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);
