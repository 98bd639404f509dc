// A small dialog on the palette's template (resource 100) for the window-system tests: it
// binds three controls and records every handler its message map reaches.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cad/sdk/AcUi.h"

// Makes this test program's resources known, once, as a module's start-up does.
void RegisterTestResources();

class CTestDialog : public CAcUiDialog {
  DECLARE_DYNAMIC(CTestDialog)
 public:
  CTestDialog();

  // Handler calls in order: "equals", "expand", "ok", "input:TEXT", "height:TEXT",
  // "decimals:INDEX", "radio:ID", "pad:ID", "keepfocus".
  std::vector<std::string> m_calls;
  // Run inside OnEquals, OnInputChanged, OnPadButton and OnExpand when set.
  std::function<void(CTestDialog&)> m_onEquals;
  std::function<void(CTestDialog&)> m_onInputChanged;
  std::function<void(CTestDialog&, UINT)> m_onPad;
  std::function<void(CTestDialog&)> m_onExpand;
  bool m_keepFocus = true;

  CEdit m_editInput;
  CEdit m_editHeight;
  CComboBox m_comboDecimals;

  using CAcUiDialog::BeginEditorCommand;
  using CAcUiDialog::CancelEditorCommand;
  using CAcUiDialog::CompleteEditorCommand;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  afx_msg void OnExpand();
  afx_msg void OnEquals();
  afx_msg void OnBnClickedOk();
  afx_msg void OnInputChanged();
  afx_msg void OnHeightChanged();
  afx_msg void OnDecimalsChanged();
  afx_msg void OnSettingRadio(UINT id);
  afx_msg void OnPadButton(UINT id);

  DECLARE_MESSAGE_MAP()
};

std::string Utf8(const std::wstring& wide);
