/*
 * Collects what ForEachDisplayedChar emits into one string, never longer than the raw text.
 */
#include "cad/db/TextDisplay.h"

#include <cstdint>

namespace cad {

std::wstring DisplayedText(std::wstring_view raw) {
  std::wstring shown;
  shown.reserve(raw.size());
  ForEachDisplayedChar(raw, [&shown](wchar_t c) { shown += c; });
  return shown;
}

}  // namespace cad
