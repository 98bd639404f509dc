// Conversions between the host's wide text and the program's narrow text (bytes in the
// system's ANSI code page), and the number-character filter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The wide text up to its first null in the ANSI code page; characters the code page
// lacks become the system's default character. Empty when nothing converts.
std::string WideToNarrow(const std::wstring& wide);
// The same into `narrow`, whose memory is used again: for converting many texts in turn.
void WideToNarrow(const std::wstring& wide, std::string& narrow);

// All bytes of the narrow text as wide text, a leading byte order mark dropped. Empty
// when nothing converts.
std::wstring NarrowToWide(const std::string& narrow);
// The same into `wide`, whose memory is used again: for converting many texts in turn.
void NarrowToWide(std::string_view narrow, std::wstring& wide);

// The last `count` characters of the wide text, or empty when it has fewer. A surrogate
// pair (one character in two units where wchar_t has 16 bits) counts as one character
// and is never split.
std::wstring LastCharacters(const std::wstring& wide, std::size_t count);

// The length of the drawing-text control code at text[i], read as CAD reads codes from
// left to right: 5 for "%%" and three digits (one character given by its code, as
// "%%132" for a steel grade), 3 for "%%%" (a percent sign), 0 when none starts there.
// Number readings drop such a code whole, so that its digits never join a number.
inline std::size_t ControlCodeLength(std::string_view text, std::size_t i) {
  if (text.size() - i < 3 || text[i] != '%' || text[i + 1] != '%') return 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.size() - i >= 5 && digit(text[i + 2]) && digit(text[i + 3]) && digit(text[i + 4]))
    return 5;
  return text[i + 2] == '%' ? 3 : 0;
}

// The bytes "+", "-", "." and "0" to "9" of the text, in their order, control codes
// (see ControlCodeLength) dropped whole.
std::string NumberChars(std::string_view narrow);

// NumberChars of what follows the last "=" or ":" that is not the text's final byte (of
// the whole text when there is none): the bytes the number of a drawing text is read
// from, "L=1,250mm" giving "1250".
std::string NumberCharsAfterSeparator(std::string_view narrow);
