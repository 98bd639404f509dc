// The compact text picture of a shown dialog that the terminal front end prints.
//
//   ┌─ Tallymere 3.0 ─ 266×274 ─
//   │ =a*b/1000
//   │ [×] [Φ] [sΣ] [Σ] [hpb] [hrb] [=]
//   │ 排列模式: (•)X坐标 ( )Y坐标 ( )自动  小数位: [1▾]
//   └─ folded: 8 controls below the window's edge ─
//
// Controls are laid out in rows by their position (controls whose heights overlap share a
// row), left to right. An edit alone in its row is its text verbatim after "│ ", with
// nothing behind it; elsewhere an edit is [text]. Buttons are [caption], radios (•) or
// ( ) and their caption, check boxes [x] or [ ], lists [selected item▾]. A group box with
// a caption labels the controls inside it ("caption: "); one without draws nothing.
// Controls outside the window's client area are not drawn; the last line says how many.
#pragma once

#include <string>

#include "cad/sdk/WinApi.h"

namespace cad::ui {

// The picture, each line ending in "\n"; empty for a handle that names no dialog.
std::wstring RenderTextPicture(HWND dialog);

}  // namespace cad::ui
