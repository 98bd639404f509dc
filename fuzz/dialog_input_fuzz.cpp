// Arbitrary bytes as the input lines of a shown dialog: the terminal front end's syntax,
// the controls' actions and the modal loop, on the palette's template with handlers that
// do what the palette does (fold, fill the input line, hide for editor commands, end).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "cad/editor/Console.h"
#include "cad/sdk/AcUi.h"
#include "cad/ui/TerminalFrontEnd.h"

namespace {

class CFuzzDialog : public CAcUiDialog {
 public:
  CFuzzDialog() : CAcUiDialog(100) {}

 protected:
  BOOL OnInitDialog() override {
    // The base call runs DoDataExchange, which attaches the control members; before it, m_decimals
    // and m_input have no window to act on.
    CAcUiDialog::OnInitDialog();
    for (int i = 0; i <= 5; ++i) {
      CString item;
      item.Format(L"%d", i);
      m_decimals.AddString(item);
    }
    m_decimals.SetCurSel(1);
    CheckRadioButton(130, 132, 131);
    LOGFONT font{};
    if (CFont* current = m_input.GetFont()) current->GetLogFont(&font);
    // Multiplying first keeps the factor in integers: -11 gives -33 / 2 = -16, while 3 / 2 on its
    // own would be 1.
    font.lfHeight = font.lfHeight * 3 / 2;
    m_font.CreateFontIndirect(&font);
    // The control does not copy the font, so m_font is a member and lives as long as the dialog.
    m_input.SetFont(&m_font);
    m_height.SetWindowText(L"0");
    return TRUE;
  }

  void DoDataExchange(CDataExchange* pDX) override {
    CAcUiDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 101, m_input);
    DDX_Control(pDX, 123, m_height);
    DDX_Control(pDX, 140, m_decimals);
  }

  LRESULT OnKeepFocus(WPARAM, LPARAM) { return TRUE; }

  // The height to cut is measured only while expanded, and unfolding adds the same amount back.
  // With the window from 0 to 400 and the bottom of control 100 at 250, folding cuts 150 and
  // leaves 250; the next click restores 400.
  void OnExpand() {
    RECT window;
    GetWindowRect(&window);
    if (m_expanded) {
      RECT frame;
      GetDlgItem(100)->GetWindowRect(&frame);
      m_cut = window.bottom - frame.bottom;
    }
    MoveWindow(window.left, window.top, window.right - window.left,
               window.bottom - window.top + (m_expanded ? -m_cut : m_cut));
    m_expanded = !m_expanded;
  }

  void OnEquals() {
    wchar_t buffer[1024] = {};
    m_input.GetWindowText(buffer, 1024);
    std::wstring text = buffer;
    if (text.empty()) return;
    BeginEditorCommand();
    if (text[0] == L'q')
      OnOK();
    else
      CancelEditorCommand();
  }

  // A trailing space acts as the enter key: it is cut off and an editor command is run. The parity
  // comes from the copied line, space included: "12 " has length 3 and completes with false, "1 "
  // has length 2 and completes with true.
  void OnInputChanged() {
    CString line;
    m_input.GetWindowText(line);
    if (line.IsEmpty() || line.GetAt(line.GetLength() - 1) != L' ') return;
    m_input.SetWindowText(line.Left(line.GetLength() - 1));
    BeginEditorCommand();
    CompleteEditorCommand(line.GetLength() % 2 == 0);
  }

  void OnPad(UINT id) {
    m_input.SetWindowText(id == 116 ? L"" : L"=a*b/1000");
    if (id == 104) m_decimals.SetCurSel(2);
    int length = m_input.LineLength();
    m_input.SetSel(length, -1);
    m_input.SetFocus();
  }

  void OnNothing() {}
  void OnRadio(UINT) {}

  CEdit m_input;
  CEdit m_height;
  CComboBox m_decimals;
  CFont m_font;
  bool m_expanded = true;
  LONG m_cut = 0;

  DECLARE_MESSAGE_MAP()
};

// IDOK goes to OnNothing so that the enter key does not reach the base OnOK and close the dialog;
// OnEquals calls OnOK itself for text starting with q.
BEGIN_MESSAGE_MAP(CFuzzDialog, CAcUiDialog)
ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CFuzzDialog::OnKeepFocus)
ON_BN_CLICKED(103, &CFuzzDialog::OnExpand)
ON_BN_CLICKED(102, &CFuzzDialog::OnEquals)
ON_BN_CLICKED(IDOK, &CFuzzDialog::OnNothing)
ON_EN_CHANGE(101, &CFuzzDialog::OnInputChanged)
ON_EN_CHANGE(123, &CFuzzDialog::OnNothing)
ON_CBN_SELCHANGE(140, &CFuzzDialog::OnNothing)
ON_CONTROL_RANGE(BN_CLICKED, 130, 135, &CFuzzDialog::OnRadio)
ON_CONTROL_RANGE(BN_CLICKED, 104, 122, &CFuzzDialog::OnPad)
END_MESSAGE_MAP()

void RegisterResources() {
  static AFX_EXTENSION_MODULE state = {};
  // Registers once per process; a further CDynLinkLibrary would put the same module on MFC's list
  // again.
  if (state.bInitialized) return;
  AfxInitExtensionModule(state, reinterpret_cast<HMODULE>(&state));
  new CDynLinkLibrary(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  RegisterResources();
  cad::editor::Console console;
  std::ostringstream out;
  std::ostringstream err;
  console.SetOutput(out, err);
  console.SetSource(cad::editor::MakeStringSource(
      std::string(reinterpret_cast<const char*>(data), size), "fuzz"));
  cad::ui::TerminalFrontEnd frontEnd(console);
  // Declared after frontEnd, so it is destroyed before the front end it was given.
  cad::ui::ScopedFrontEnd scope(frontEnd);
  CFuzzDialog dialog;
  dialog.DoModal();
  return 0;
}
