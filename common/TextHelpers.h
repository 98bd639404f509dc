// Conversions between the host's wide text and the program's narrow text (bytes in the
// system's ANSI code page), and the number-character filter.
#pragma once

#include <string>
#include <string_view>

// The wide text up to its first null in the ANSI code page; characters the code page
// lacks become the system's default character. Empty when nothing converts.
std::string WideToNarrow(const std::wstring& wide);

// All bytes of the narrow text as wide text, a leading byte order mark dropped. Empty
// when nothing converts.
std::wstring NarrowToWide(const std::string& narrow);

// The bytes "+", "-", "." and "0" to "9" of the text, in their order.
std::string NumberChars(std::string_view narrow);
