// Arbitrary bytes through the host's UTF-8 codec: where the strict decoding accepts, the
// replacing one gives the same text; each replacing decoding gives only values its range
// encodes, and encoding them gives the bytes back wherever no byte was replaced.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cad/win/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using cad::win::Utf8Range;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::wstring strict;
  const bool wellFormed = cad::win::DecodeUtf8(bytes, strict);
  for (Utf8Range range : {Utf8Range::kUnicode, Utf8Range::kRfc2279}) {
    const std::wstring wide = cad::win::DecodeUtf8Replacing(bytes, range);
    if (wellFormed && range == Utf8Range::kUnicode && wide != strict) std::abort();
    bool replaced = true;
    const std::string again = cad::win::EncodeUtf8(wide, "?", range, &replaced);
    if (replaced) std::abort();
    // Without a U+FFFD no byte was replaced; with one, the bytes may still have held it.
    if (wide.find(L'\uFFFD') == std::wstring::npos && again != bytes) std::abort();
    if (wellFormed && again != bytes) std::abort();
  }
  return 0;
}
