/*
 * Builds a dialog whose handlers write what reached them into one log, m_calls, so that a test can
 * check which notifications arrived and in what order. The message map routes control
 * notifications by numeric id, and some handlers then run an optional hook that lets a test act
 * from within the handler. The resources have to be registered before a dialog is created from
 * template 100.
 */
#include "tests/cad/ui/TestDialog.h"

#include "cad/win/Utf8.h"

// The flag makes later calls return at once. The address of the static state serves as a module
// handle that stays the same for the whole process.
void RegisterTestResources() {
  static AFX_EXTENSION_MODULE state = {};
  static bool registered = false;
  if (registered) return;
  registered = true;
  AfxInitExtensionModule(state, reinterpret_cast<HMODULE>(&state));
  new CDynLinkLibrary(state);
}

std::string Utf8(const std::wstring& wide) { return cad::win::EncodeUtf8(wide); }

IMPLEMENT_DYNAMIC(CTestDialog, CAcUiDialog)

BEGIN_MESSAGE_MAP(CTestDialog, CAcUiDialog)
ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CTestDialog::OnKeepFocus)
ON_BN_CLICKED(103, &CTestDialog::OnExpand)
ON_BN_CLICKED(102, &CTestDialog::OnEquals)
ON_BN_CLICKED(IDOK, &CTestDialog::OnBnClickedOk)
ON_EN_CHANGE(101, &CTestDialog::OnInputChanged)
ON_EN_CHANGE(123, &CTestDialog::OnHeightChanged)
ON_CBN_SELCHANGE(140, &CTestDialog::OnDecimalsChanged)
ON_CONTROL_RANGE(BN_CLICKED, 130, 135, &CTestDialog::OnSettingRadio)
ON_CONTROL_RANGE(BN_CLICKED, 104, 122, &CTestDialog::OnPadButton)
END_MESSAGE_MAP()

CTestDialog::CTestDialog() : CAcUiDialog(100) {}

BOOL CTestDialog::OnInitDialog() {
  // The base class runs the data exchange that binds the member controls, so it must come before
  // the first use of the combo box.
  CAcUiDialog::OnInitDialog();
  for (int i = 0; i <= 5; ++i) {
    CString item;
    item.Format(L"%d", i);
    m_comboDecimals.AddString(item);
  }
  // Items "0" to "5" sit at the index of the same number, so this selects "1".
  m_comboDecimals.SetCurSel(1);
  CheckRadioButton(130, 132, 131);
  CheckRadioButton(133, 135, 135);
  m_editInput.SetFocus();
  // FALSE keeps the focus just set on the input; TRUE would let the dialog manager choose the
  // control.
  return FALSE;
}

void CTestDialog::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 101, m_editInput);
  DDX_Control(pDX, 123, m_editHeight);
  DDX_Control(pDX, 140, m_comboDecimals);
}

LRESULT CTestDialog::OnKeepFocus(WPARAM, LPARAM) {
  m_calls.push_back("keepfocus");
  return m_keepFocus;
}

void CTestDialog::OnExpand() {
  m_calls.push_back("expand");
  if (m_onExpand) m_onExpand(*this);
}

void CTestDialog::OnEquals() {
  m_calls.push_back("equals");
  if (m_onEquals) m_onEquals(*this);
}

void CTestDialog::OnBnClickedOk() { m_calls.push_back("ok"); }

void CTestDialog::OnInputChanged() {
  CString text;
  m_editInput.GetWindowText(text);
  // Logged before the hook runs, so a hook that changes the input again gets its own entry after
  // this one.
  m_calls.push_back("input:" + Utf8(text.Str()));
  if (m_onInputChanged) m_onInputChanged(*this);
}

void CTestDialog::OnHeightChanged() {
  CString text;
  m_editHeight.GetWindowText(text);
  m_calls.push_back("height:" + Utf8(text.Str()));
}

void CTestDialog::OnDecimalsChanged() {
  m_calls.push_back("decimals:" + std::to_string(m_comboDecimals.GetCurSel()));
}

void CTestDialog::OnSettingRadio(UINT id) { m_calls.push_back("radio:" + std::to_string(id)); }

void CTestDialog::OnPadButton(UINT id) {
  m_calls.push_back("pad:" + std::to_string(id));
  if (m_onPad) m_onPad(*this, id);
}
