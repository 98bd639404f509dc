// The calculator palette: a modal dialog (resource 100) with an input line, a pad of
// buttons that fill it, and the settings of the current drawing.
#pragma once

#include <string>

#include "cad/sdk/AcUi.h"

// Whether the settings area is shown: the fold state the next palette opens with. Kept
// until the host exits, never saved.
extern bool g_paletteExpanded;

class CMaindlg : public CAcUiDialog {
  DECLARE_DYNAMIC(CMaindlg)

 public:
  explicit CMaindlg(CWnd* pParent = nullptr);
  ~CMaindlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Shows the current drawing's settings and last input, the fold state of the last
  // palette, and the enlarged input font; gives the input line the focus (answers FALSE).
  BOOL OnInitDialog() override;

  afx_msg LRESULT OnKeepFocus(WPARAM wParam, LPARAM lParam);
  // F1: prints the palette's help on the command line.
  afx_msg LRESULT OnHelpRequest(WPARAM wParam, LPARAM lParam);
  // Folds the settings area away, or unfolds it to the height it had.
  afx_msg void OnExpand();
  // Evaluates a variable-free "=" expression in place; hands any other non-empty input
  // to the drawing.
  afx_msg void OnEquals();
  afx_msg void OnBnClickedOk();
  // A space typed at the end of the input line runs the line without it.
  afx_msg void OnInputChanged();
  afx_msg void OnHeightChanged();
  afx_msg void OnDecimalsChanged();
  afx_msg void OnSettingRadio(UINT id);
  afx_msg void OnPadButton(UINT id);

  DECLARE_MESSAGE_MAP()

 private:
  // The input line, at most 1023 characters of it, into m_inputText.
  void ReadInputLine();
  // Hides the palette, hands the input to the drawing, and ends the palette when that
  // ended normally or shows it again otherwise.
  void RunEditorInteraction();
  // Hands the input line to the drawing; true when that ended normally.
  bool RouteInput();
  // Puts a line's length into the input line ("T").
  void PickLineValue();
  // Selects from the input line's length to its end, scrolls the caret into view and
  // focuses the line.
  void SelectToEndOfInput();

  int m_collapseHeight = 0;
  bool m_expanded = true;
  CEdit m_editInput;
  CEdit m_editHeight;
  CFont m_inputFont;
  CComboBox m_comboDecimals;
  std::wstring m_inputText;
};
