// Printed text made safe for a terminal: control characters (below U+0020 but the line
// feed, U+007F and U+0080-U+009F) are shown in caret form, as `cat -v` shows them: ESC
// as ^[, TAB as ^I, DEL as ^?, U+009B as M-^[. A text from a drawing or a typed line then
// cannot retitle, recolour or otherwise drive the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace cad::editor {

std::wstring CaretForm(std::wstring_view text);
// The same for UTF-8 text; bytes that are not UTF-8 pass unchanged.
std::string CaretFormUtf8(std::string_view text);

}  // namespace cad::editor
