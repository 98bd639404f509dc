/*
 * Converts between UTF-8 and wide text, one code point per wchar_t, with no state between calls.
 * Decoding is strict and stops at the first malformed sequence, while encoding cannot fail because
 * it replaces what it cannot represent. Both directions share one test of what counts as a scalar
 * value.
 */
#include "cad/editor/Utf8.h"

namespace cad::editor {

namespace {

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

bool DecodeUtf8(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  wide.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      wide.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      // The lead byte sets the length, the top bits of the value and the smallest value that needs
      // this length. C0 80 decodes to 0, below 0x80, so it is refused as overlong.
      length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    // Keeps utf8[i + k] inside the text when a sequence is cut off at its end.
    if (utf8.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || !IsScalar(value)) return false;
    wide.push_back(static_cast<wchar_t>(value));
    i += length;
  }
  return true;
}

std::string EncodeUtf8(std::wstring_view wide) {
  std::string utf8;
  utf8.reserve(wide.size());
  for (wchar_t w : wide) {
    auto c = static_cast<char32_t>(w);
    // The replacement then takes the three-byte branch and comes out as EF BF BD.
    if (!IsScalar(c)) c = 0xFFFD;
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return utf8;
}

}  // namespace cad::editor
