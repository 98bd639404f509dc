// Dialogs: data exchange, the modal run, the host's dialog classes with their editor
// commands, and the extension-module start-up that makes a module's templates known.
#include "cad/sdk/AcUi.h"

#include <string>

#include "cad/editor/Console.h"
#include "cad/ui/FrontEnd.h"
#include "cad/ui/ResourceChain.h"
#include "cad/ui/WindowSystem.h"

namespace {

std::wstring Number(long long value) { return std::to_wstring(value); }

// The first control in template order that is shown, enabled and a tab stop.
HWND FirstTabStop(HWND dialog) {
  cad::ui::Window* w = cad::ui::FindWindowObject(dialog);
  if (!w) return nullptr;
  for (HWND child : w->children) {
    cad::ui::Window* c = cad::ui::FindWindowObject(child);
    if (c && c->visible && c->enabled && (c->style & WS_TABSTOP)) return child;
  }
  return nullptr;
}

}  // namespace

// Binds the member once and leaves it bound. A missing control sets m_bFailed, which makes
// UpdateData answer FALSE, so an OnOK that hits it leaves the dialog open.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // UpdateData runs the exchange on every call, so a control bound by an earlier pass has to be
  // skipped here, not reported as a failure.
  if (!pDX || rControl.m_hWnd) return;
  if (pDX->m_pDlgWnd && rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd)) return;
  pDX->m_bFailed = TRUE;
  int dialogId = 0;
  if (pDX->m_pDlgWnd)
    if (cad::ui::Window* w = cad::ui::FindWindowObject(pDX->m_pDlgWnd->m_hWnd))
      dialogId = w->templateId;
  cad::ui::CurrentFrontEnd().Report(L"dialog " + Number(dialogId) + L" has no control " +
                                    Number(nIDC) + L" to bind (or it is bound already)");
}

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CAdUiBaseDialog, CDialog)
IMPLEMENT_DYNAMIC(CAdUiDialog, CAdUiBaseDialog)
IMPLEMENT_DYNAMIC(CAcUiDialog, CAdUiDialog)
IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Creates the window, initialises it, runs the modal loop and tears the window down. Answers -1
// when the template is missing or the object already has a window, and IDCANCEL when the loop
// returns without EndDialog having been called.
INT_PTR CDialog::DoModal() {
  cad::ui::FrontEnd& frontEnd = cad::ui::CurrentFrontEnd();
  const cad::ui::DialogTemplate* dialog =
      cad::ui::FindDialogTemplate(m_hResource, static_cast<int>(m_nIDTemplate));
  if (!dialog) {
    frontEnd.Report(L"dialog resource " + Number(m_nIDTemplate) + L" not found");
    return -1;
  }
  if (m_hWnd) {
    frontEnd.Report(L"dialog " + Number(m_nIDTemplate) + L" is running already");
    return -1;
  }
  HWND previousFocus = ::GetFocus();
  HWND hWnd = cad::ui::CreateDialogWindow(*dialog, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
  // The handle must be attached before WM_INITDIALOG is sent: SendMessage, UpdateData and the
  // binding of controls all work through m_hWnd.
  Attach(hWnd);
  HWND first = FirstTabStop(hWnd);
  // A nonzero answer from OnInitDialog asks for the default focus; FALSE means it has placed the
  // focus itself, which must then stay where it is.
  if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first)) && first) ::SetFocus(first);
  // OnInitDialog may already have called EndDialog. Such a dialog is never shown or run, but its
  // result is still picked up below.
  cad::ui::Window* w = cad::ui::FindWindowObject(hWnd);
  if (w && !w->ended) {
    ::ShowWindow(hWnd, SW_SHOW);
    frontEnd.RunModal(hWnd);
  }
  // Looked up afresh, because the window may have been destroyed while the loop ran and the
  // earlier pointer would dangle.
  w = cad::ui::FindWindowObject(hWnd);
  INT_PTR result = w && w->ended ? w->result : IDCANCEL;
  cad::ui::DestroyWindowTree(hWnd);
  // Cleared so that the same object can run DoModal again; a handle left here would be refused as
  // running already.
  m_hWnd = nullptr;
  if (::IsWindow(previousFocus)) ::SetFocus(previousFocus);
  return result;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// A failed exchange keeps the dialog open, so the user can correct the input and try again.
void CDialog::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange exchange(this, bSaveAndValidate);
  DoDataExchange(&exchange);
  return !exchange.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) ::SetFocus(pWndCtrl->m_hWnd);
}

void CDialog::SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID); }

DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }

// WM_INITDIALOG has no message map entry here; it ends up in the virtual OnInitDialog, whose
// answer travels back to the SendMessage in DoModal.
LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::DefWindowProc(message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CAdUiBaseDialog, CDialog)
END_MESSAGE_MAP()

CAdUiBaseDialog::CAdUiBaseDialog(UINT nIDTemplate, CWnd* pParent, HINSTANCE hDialogResource)
    : CDialog(nIDTemplate, pParent) {
  // CDialog's constructor takes no module, so it is set here, in time for DoModal to pass it to
  // the template lookup.
  m_hResource = hDialogResource;
}

BEGIN_MESSAGE_MAP(CAdUiDialog, CAdUiBaseDialog)
END_MESSAGE_MAP()

CAdUiDialog::CAdUiDialog(UINT nIDTemplate, CWnd* pParent, HINSTANCE hDialogResource)
    : CAdUiBaseDialog(nIDTemplate, pParent, hDialogResource) {}

BEGIN_MESSAGE_MAP(CAcUiDialog, CAdUiDialog)
END_MESSAGE_MAP()

CAcUiDialog::CAcUiDialog(UINT nIDTemplate, CWnd* pParent, HINSTANCE hDialogResource)
    : CAdUiDialog(nIDTemplate, pParent, hDialogResource) {}

void CAcUiDialog::BeginEditorCommand() {
  cad::editor::TheConsole().BeginInteraction();
  cad::ui::BeginEditorCommand(m_hWnd);
}

void CAcUiDialog::CompleteEditorCommand(BOOL restoreDialogs) {
  cad::ui::EndEditorCommand(m_hWnd, restoreDialogs != FALSE);
}

// A dialog cancels its interaction when the work it did there failed: a script fails.
void CAcUiDialog::CancelEditorCommand() {
  cad::editor::TheConsole().FailInteraction();
  cad::ui::EndEditorCommand(m_hWnd, true);
}

// The stand-in's dialog library keeps no state of its own to set up.
void InitAcUiDLL() {}

// Fills the state and keeps the script pointer without parsing it. A null module answers FALSE and
// leaves the state as it was.
BOOL AfxInitExtensionModuleScript(AFX_EXTENSION_MODULE& state, HMODULE hModule,
                                  const char8_t* resourceScript) {
  if (!hModule) return FALSE;
  state.bInitialized = TRUE;
  state.hModule = hModule;
  state.hResource = hModule;
  state.pResourceScript = resourceScript;
  return TRUE;
}

// Copies the handles out of the state, so AfxInitExtensionModuleScript must have filled it before.
CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state)
    : m_hModule(state.hModule), m_hResource(state.hResource) {
  cad::ui::LinkLibrary(this, state);
}

CDynLinkLibrary::~CDynLinkLibrary() { cad::ui::UnlinkLibrary(this); }

// Deletes the module's libraries, which must therefore come from new; each destructor unlinks its
// own. Clearing bInitialized makes a second call return at once.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
  if (!state.bInitialized) return;
  for (CDynLinkLibrary* library : cad::ui::LibrariesOf(state.hModule)) delete library;
  state.bInitialized = FALSE;
}
