#include "palette/Maindlg.h"

#include <cmath>
#include <string>
#include <vector>

#include "cad/sdk/Arx.h"
#include "calc/DrawingCalculation.h"
#include "common/TextHelpers.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"
#include "expr/Expression.h"
#include "expr/ExpressionExcept.h"
#include "expr/NumberText.h"
#include "host/DecimalText.h"
#include "host/DocData.h"
#include "palette/PaletteHelp.h"
#include "resources/resource.h"
#include "tools/KeywordTools.h"

bool g_paletteExpanded = true;

namespace {

// Room for the text read from the input line and the height box, terminator included.
constexpr int kInputRoom = 1024;
constexpr int kHeightRoom = 255;
constexpr int kDecimalChoices = 6;
constexpr double kInputFontScale = 1.5;

struct CPadButton {
  int m_id;
  const wchar_t* m_text;
  int m_decimalPlaces;  // set before the text; -1 leaves them as they are
};

// Button 122 is not here: it picks a line instead of filling in a text.
constexpr CPadButton kPadButtons[] = {
    {IDC_PAD_MULTIPLY, L"=a*b/1000", 2},
    {IDC_PAD_REBAR, L"=kg(a)*b", 1},
    {IDC_PAD_CLASSSUM, L"ssum", -1},
    {IDC_PAD_SUM, L"sum", -1},
    {IDC_PAD_HPB, L"=substitute(a,\"^\",\"&\")", -1},
    {IDC_PAD_HRB, L"=substitute(a,\"&\",\"^\")", -1},
    {IDC_PAD_AL, L"al", -1},
    {IDC_PAD_DC, L"dc", -1},
    {IDC_PAD_GN, L"gn", -1},
    {IDC_PAD_STB, L"stb", -1},
    {IDC_PAD_SDOS, L"sdos", -1},
    {IDC_PAD_DOT, L"sdot", -1},
    {IDC_PAD_CLR, L"", -1},
    {IDC_PAD_SPL, L"spl", -1},
    {IDC_PAD_SPLT, L"splt", -1},
    {IDC_PAD_SPLD, L"spld", -1},
    {IDC_PAD_SPLB, L"splb", -1},
    {IDC_PAD_GLL, L"gll", -1},
};

const CPadButton* FindPadButton(UINT id) {
  for (const CPadButton& button : kPadButtons) {
    if (static_cast<UINT>(button.m_id) == id) return &button;
  }
  return nullptr;
}

// A text that the engine takes as an expression: "=" and then anything but "=".
bool IsExpression(const std::string& text) {
  return text.size() > 1 && text[0] == '=' && text[1] != '=';
}

}  // namespace

IMPLEMENT_DYNAMIC(CMaindlg, CAcUiDialog)

CMaindlg::CMaindlg(CWnd* pParent) : CAcUiDialog(IDD_MAINDLG, pParent) {}

CMaindlg::~CMaindlg() = default;

BEGIN_MESSAGE_MAP(CMaindlg, CAcUiDialog)
ON_MESSAGE(WM_ACAD_KEEPFOCUS, &CMaindlg::OnKeepFocus)
ON_MESSAGE(WM_HELP, &CMaindlg::OnHelpRequest)
ON_BN_CLICKED(IDC_EXPAND, &CMaindlg::OnExpand)
ON_BN_CLICKED(IDC_EQUALS, &CMaindlg::OnEquals)
ON_BN_CLICKED(IDOK, &CMaindlg::OnBnClickedOk)
ON_EN_CHANGE(IDC_INPUT, &CMaindlg::OnInputChanged)
ON_EN_CHANGE(IDC_HEIGHT, &CMaindlg::OnHeightChanged)
ON_CBN_SELCHANGE(IDC_DECIMALS, &CMaindlg::OnDecimalsChanged)
ON_CONTROL_RANGE(BN_CLICKED, IDC_OUT_NEW, IDC_ARR_AUTO, &CMaindlg::OnSettingRadio)
ON_CONTROL_RANGE(BN_CLICKED, IDC_PAD_MULTIPLY, IDC_PAD_PICKLINE, &CMaindlg::OnPadButton)
END_MESSAGE_MAP()

void CMaindlg::DoDataExchange(CDataExchange* pDX) {
  CAcUiDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_INPUT, m_editInput);
  DDX_Control(pDX, IDC_HEIGHT, m_editHeight);
  DDX_Control(pDX, IDC_DECIMALS, m_comboDecimals);
}

BOOL CMaindlg::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  m_expanded = true;

  for (int places = 0; places < kDecimalChoices; ++places) {
    CString item;
    item.Format(L"%d", places);
    m_comboDecimals.AddString(item);
  }
  m_comboDecimals.SetCurSel(CurrentDocData().m_decimalPlaces);

  const int outputMode = CurrentDocData().m_outputMode;
  if (outputMode >= 0 && outputMode <= IDC_OUT_AUTO - IDC_OUT_NEW) {
    CheckRadioButton(IDC_OUT_NEW, IDC_OUT_AUTO, IDC_OUT_NEW + outputMode);
  }
  const int arrangeMode = CurrentDocData().m_arrangeMode;
  if (arrangeMode >= 0 && arrangeMode <= IDC_ARR_AUTO - IDC_ARR_X) {
    CheckRadioButton(IDC_ARR_X, IDC_ARR_AUTO, IDC_ARR_X + arrangeMode);
  }

  if (!g_paletteExpanded) OnExpand();

  LOGFONT logFont{};
  if (CFont* font = m_editInput.GetFont(); font != nullptr && font->GetLogFont(&logFont) != 0) {
    logFont.lfHeight = static_cast<LONG>(std::trunc(logFont.lfHeight * kInputFontScale));
    if (m_inputFont.CreateFontIndirect(&logFont)) m_editInput.SetFont(&m_inputFont, TRUE);
  }

  // Fires OnHeightChanged, which stores the shown value back.
  m_editHeight.SetWindowText(NarrowToWide(CurrentDocData().TextHeightText()).c_str());

  const std::string lastInput = CurrentDocData().LastInput();
  if (!lastInput.empty()) m_editInput.SetWindowText(NarrowToWide(lastInput).c_str());

  SelectToEndOfInput();
  return FALSE;
}

LRESULT CMaindlg::OnKeepFocus(WPARAM, LPARAM) { return TRUE; }

LRESULT CMaindlg::OnHelpRequest(WPARAM, LPARAM) {
  std::vector<CPadHelp> pads;
  for (int id = IDC_PAD_MULTIPLY; id <= IDC_PAD_PICKLINE; ++id) {
    CString caption;
    if (CWnd* control = GetDlgItem(id)) control->GetWindowText(caption);
    const CPadButton* button = FindPadButton(static_cast<UINT>(id));
    pads.push_back(CPadHelp{id, WideToNarrow(caption.Str()),
                            button ? WideToNarrow(button->m_text) : std::string(),
                            button ? button->m_decimalPlaces : -1});
  }
  PromptMessage(BuildPaletteHelp(pads));
  return TRUE;
}

void CMaindlg::OnExpand() {
  RECT dialog{};
  GetWindowRect(&dialog);
  const int width = dialog.right - dialog.left;
  const int height = dialog.bottom - dialog.top;
  if (m_expanded) {
    CWnd* frame = GetDlgItem(IDC_PAD);
    if (frame == nullptr) return;
    RECT frameRect{};
    frame->GetWindowRect(&frameRect);
    m_collapseHeight = dialog.bottom - frameRect.bottom;
    MoveWindow(dialog.left, dialog.top, width, height - m_collapseHeight, TRUE);
    g_paletteExpanded = m_expanded = false;
  } else {
    MoveWindow(dialog.left, dialog.top, width, height + m_collapseHeight, TRUE);
    g_paletteExpanded = m_expanded = true;
  }
}

void CMaindlg::OnEquals() {
  ReadInputLine();
  const std::string text = WideToNarrow(m_inputText);
  if (text.empty()) return;
  if (!IsExpression(text)) {
    RunEditorInteraction();
    return;
  }

  bool needsDrawing = false;
  std::string shown;
  try {
    Expression engine;
    engine.SetExpression(text);
    needsDrawing = !engine.UnboundVariables().empty();
    if (!needsDrawing) shown = "=" + FormatNumber(ToNumber(engine.Evaluate()));
  } catch (const ExpressionExcept& e) {
    PromptMessage(e.Message());
    return;
  }
  // The drawing-bound calculation builds an engine of its own, so this one is gone first.
  if (needsDrawing) {
    RunEditorInteraction();
    return;
  }

  CurrentDocData().RecordInput(text);
  const std::wstring result = NarrowToWide(shown);
  m_editInput.SetWindowText(result.c_str());
  if (!result.empty()) {
    const int end = static_cast<int>(result.size());
    m_editInput.SetSel(end, end);
  }
}

void CMaindlg::OnBnClickedOk() {}

void CMaindlg::OnInputChanged() {
  // Only a user types, into a shown palette: the last input put back at start-up may end
  // in a space (cut at the read limit) and must not run then.
  if (!IsWindowVisible()) return;
  // The whole line, not the part an action reads: a space inside a long line is no
  // space at its end, and cutting the line here would lose the rest of it.
  CString line;
  m_editInput.GetWindowText(line);
  m_inputText = line.Str();
  if (m_inputText.empty() || m_inputText.back() != L' ') return;
  const std::wstring shortened = m_inputText.substr(0, m_inputText.size() - 1);
  // Fires this handler again for the shortened text. When that text also ended in a
  // space, the inner call has run the line already, and it must not run twice.
  m_editInput.SetWindowText(shortened.c_str());
  m_editInput.GetWindowText(line);
  if (line.Str() != shortened) return;
  RunEditorInteraction();
}

void CMaindlg::OnHeightChanged() {
  wchar_t buffer[kHeightRoom] = {};
  m_editHeight.GetWindowText(buffer, kHeightRoom);
  CurrentDocData().SetTextHeightText(WideToNarrow(buffer));
}

void CMaindlg::OnDecimalsChanged() {
  const int selection = m_comboDecimals.GetCurSel();
  if (selection != CB_ERR) CurrentDocData().m_decimalPlaces = selection;
}

void CMaindlg::OnSettingRadio(UINT id) {
  const int control = static_cast<int>(id);
  if (control >= IDC_OUT_NEW && control <= IDC_OUT_AUTO) {
    CurrentDocData().m_outputMode = control - IDC_OUT_NEW;
  } else if (control >= IDC_ARR_X && control <= IDC_ARR_AUTO) {
    CurrentDocData().m_arrangeMode = control - IDC_ARR_X;
  }
}

void CMaindlg::OnPadButton(UINT id) {
  if (id == static_cast<UINT>(IDC_PAD_PICKLINE)) {
    // The picked length stays wholly selected, so that typing replaces it.
    PickLineValue();
    m_editInput.SetFocus();
    return;
  }
  if (const CPadButton* button = FindPadButton(id)) {
    if (button->m_decimalPlaces >= 0) {
      CurrentDocData().m_decimalPlaces = button->m_decimalPlaces;
      m_comboDecimals.SetCurSel(button->m_decimalPlaces);
    }
    m_editInput.SetWindowText(button->m_text);
  }
  SelectToEndOfInput();
}

void CMaindlg::ReadInputLine() {
  wchar_t buffer[kInputRoom] = {};
  m_editInput.GetWindowText(buffer, kInputRoom);
  m_inputText = buffer;
}

void CMaindlg::RunEditorInteraction() {
  BeginEditorCommand();
  if (RouteInput()) {
    OnOK();
  } else {
    CancelEditorCommand();
  }
}

bool CMaindlg::RouteInput() {
  ReadInputLine();
  std::string text = WideToNarrow(m_inputText);
  if (text.empty()) return false;
  try {
    const KeywordToolMap tools = BuildKeywordTools();
    if (IsExpression(text)) {
      RunDrawingCalculation(text);
    } else {
      if (text.size() > 1 && text.compare(0, 2, "==") == 0) text.erase(0, 1);
      DispatchKeyword(tools, text);
    }
  } catch (const ExpressionExcept& e) {
    PromptMessage(e.Message());
    return false;
  }
  // The drawing current after the interaction, which a tool may have changed.
  CurrentDocData().RecordInput(text);
  return true;
}

void CMaindlg::PickLineValue() {
  BeginEditorCommand();
  const std::vector<AcDbObjectId> ids = SelectObjectIds(TypeFilter(kLineKind));
  if (!ids.empty()) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, ids.front(), AcDb::kForRead) == Acad::eOk) {
      std::string text;
      if (const AcDbLine* line = AcDbLine::cast(entity)) {
        text = "=" + FormatDecimals((line->endPoint() - line->startPoint()).length());
      }
      entity->close();
      if (!text.empty()) {
        m_editInput.SetWindowText(NarrowToWide(text).c_str());
        m_editInput.SetSel(0, -1);
      }
    }
  }
  CompleteEditorCommand(TRUE);
}

void CMaindlg::SelectToEndOfInput() {
  const int length = m_editInput.LineLength();
  m_editInput.SetSel(length, -1);
  m_editInput.SetFocus();
}
