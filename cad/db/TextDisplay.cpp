#include "cad/db/TextDisplay.h"

#include <cstdint>

namespace cad {

std::wstring DisplayedText(std::wstring_view raw) {
  std::wstring shown;
  shown.reserve(raw.size());
  ForEachDisplayedChar(raw, [&shown](wchar_t c) { shown += c; });
  return shown;
}

bool IsDoubleWidth(wchar_t c) {
  const auto u = static_cast<std::uint32_t>(c);
  return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) ||
         (u >= 0x3041 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
         (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
         (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) ||
         (u >= 0x20000 && u <= 0x3FFFD);
}

}  // namespace cad
