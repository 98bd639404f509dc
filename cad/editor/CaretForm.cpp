/*
 * Rewrites control characters as visible caret text, once for wide strings and once for UTF-8
 * bytes, with AppendCaret spelling them for both. The UTF-8 form works on the bytes directly, so
 * invalid input needs no decoding and gives no error.
 */
#include "cad/editor/CaretForm.h"

#include <algorithm>

namespace cad::editor {
namespace {

bool IsShownControl(char32_t c) { return (c < 0x20 && c != U'\n') || (c >= 0x7F && c <= 0x9F); }

// Appends the caret form of control character c.
template <class String>
void AppendCaret(String& out, char32_t c) {
  if (c >= 0x80) {
    out += 'M';
    out += '-';
    c -= 0x80;
  }
  out += '^';
  // U+009B becomes "M-", then 0x1B + 0x40 = 0x5B, "[". DEL is apart because 0x7F + 0x40 leaves
  // ASCII.
  out += static_cast<typename String::value_type>(c == 0x7F ? '?' : static_cast<char>(c + 0x40));
}

}  // namespace

std::wstring CaretForm(std::wstring_view text) {
  if (std::none_of(text.begin(), text.end(),
                   [](wchar_t c) { return IsShownControl(static_cast<char32_t>(c)); })) {
    return std::wstring(text);
  }
  std::wstring out;
  out.reserve(text.size() + 8);
  for (const wchar_t c : text) {
    if (IsShownControl(static_cast<char32_t>(c))) {
      AppendCaret(out, static_cast<char32_t>(c));
    } else {
      out += c;
    }
  }
  return out;
}

std::string CaretFormUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // U+0080-U+009F are C2 80 to C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      AppendCaret(out, static_cast<unsigned char>(text[++i]));
    } else if (IsShownControl(byte) && byte < 0x80) {
      AppendCaret(out, byte);
    } else {
      // Bytes from 0x80 up also land here: 9B in C4 9B is part of a letter, not a control.
      out += text[i];
    }
  }
  return out;
}

}  // namespace cad::editor
