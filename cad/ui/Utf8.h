// UTF-8 at the window system's edges (resource scripts, the terminal), through the
// code-page layer.
#pragma once

#include <string>
#include <string_view>

namespace cad::ui {

// Bytes that do not decode become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace cad::ui
