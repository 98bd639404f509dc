// What a single-line text shows: its control codes read as the CAD convention has them.
// One rule for everything that draws or measures a text (extents, pictures, tables).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cad {

// Calls `emit(c)` for each character `raw` draws, read from left to right: %%C
// (diameter) as U+2300, %%D (degree) as U+00B0, %%P (plus-minus) as U+00B1, %%% as "%",
// %%nnn (three decimal digits) as the one character of that code, and %%U / %%O
// (underline and overline switches) as nothing. The letters ignore case. Any other "%%"
// stays as written. The codes 130 to 133, which Chinese structural drawings use for the
// steel grades, show as the Roman numerals I to IV; a code that would be a control
// character shows as U+FFFD.
template <typename Emit>
void ForEachDisplayedChar(std::wstring_view raw, Emit&& emit);

// The characters `raw` draws, as ForEachDisplayedChar gives them.
std::wstring DisplayedText(std::wstring_view raw);

// True for East Asian wide and full-width characters, which take two character cells.
// Inline, as texts are measured a character at a time and most are below U+1100.
inline bool IsDoubleWidth(wchar_t c) {
  const auto u = static_cast<std::uint32_t>(c);
  return u >= 0x1100 &&
         (u <= 0x115F || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0xA4CF) ||
          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
          (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x20000 && u <= 0x3FFFD));
}

namespace detail {

inline bool IsCodeDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

inline wchar_t CodeCharacter(unsigned code) {
  if (code >= 130 && code <= 133) return static_cast<wchar_t>(0x2160 + (code - 130));
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return 0xFFFD;
  return static_cast<wchar_t>(code);
}

}  // namespace detail

template <typename Emit>
void ForEachDisplayedChar(std::wstring_view raw, Emit&& emit) {
  std::size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] != L'%' || i + 2 >= raw.size() || raw[i + 1] != L'%') {
      emit(raw[i++]);
      continue;
    }
    const wchar_t c = raw[i + 2];
    if (i + 4 < raw.size() && detail::IsCodeDigit(c) && detail::IsCodeDigit(raw[i + 3]) &&
        detail::IsCodeDigit(raw[i + 4])) {
      emit(detail::CodeCharacter(static_cast<unsigned>((c - L'0') * 100 + (raw[i + 3] - L'0') * 10 +
                                                       (raw[i + 4] - L'0'))));
      i += 5;
      continue;
    }
    switch (c) {
      case L'c':
      case L'C':
        emit(L'\u2300');
        break;
      case L'd':
      case L'D':
        emit(L'\u00B0');
        break;
      case L'p':
      case L'P':
        emit(L'\u00B1');
        break;
      case L'%':
        emit(L'%');
        break;
      case L'u':
      case L'U':
      case L'o':
      case L'O':
        break;
      default:
        emit(L'%');
        emit(L'%');
        i += 2;
        continue;
    }
    i += 3;
  }
}

}  // namespace cad
