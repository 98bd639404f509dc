// Dialog templates as a resource script describes them, and the reader of resource
// scripts (the DIALOGEX subset: #define, #include of a file earlier in the bundle,
// LANGUAGE, STYLE, EXSTYLE, CAPTION, FONT and the control statements).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cad/sdk/WinApi.h"

namespace cad::ui {

enum class ControlKind {
  kEdit,
  kPushButton,
  kDefPushButton,
  kGroupBox,
  kRadioButton,
  kCheckBox,
  kComboBox,
  kStatic
};

// The kind of a "Button" control of that style (its BS_ type).
ControlKind ButtonKind(DWORD style);

struct ControlTemplate {
  int id = 0;              // -1 for a control without an id
  std::wstring className;  // "Edit", "Button", "ComboBox" or "Static"
  std::wstring caption;
  DWORD style = 0;  // WS_CHILD | WS_VISIBLE and the statement's defaults included
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units

  ControlKind Kind() const;
  bool StartsGroup() const { return (style & WS_GROUP) != 0; }
  bool TabStop() const { return (style & WS_TABSTOP) != 0; }
};

struct DialogTemplate {
  int id = 0;
  int language = 0;  // primary language of the LANGUAGE statement before it
  int sublanguage = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::wstring caption;
  int pointSize = 0;  // FONT; 0 without one
  std::wstring faceName;
  int weight = 0;
  bool italic = false;
  int charset = 0;
  std::vector<ControlTemplate> controls;  // template order
};

struct ResourceScript {
  std::vector<DialogTemplate> dialogs;

  // NULL when there is no dialog with that id.
  const DialogTemplate* FindDialog(int id) const;
};

// Reads a UTF-8 resource bundle: one or more files, each beginning with a line
// `#line 1 "NAME"`, or a single unnamed script. Returns false, with *error set to
// "NAME:LINE: message", when the text is not understood; *script is then unchanged.
bool ParseResourceScript(std::u8string_view text, ResourceScript* script, std::string* error);

}  // namespace cad::ui
