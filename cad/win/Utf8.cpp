/*
 * Decodes and encodes UTF-8 by hand, over wide text that holds one code point per element. The
 * decoders walk the bytes through ReadSequence, which reports a length or 0, and differ only in
 * what they do with a 0: give up, fall back or replace. Encoding checks each value with InRange
 * and leaves the bytes to AppendSequence.
 */
#include "cad/win/Utf8.h"

namespace cad::win {

namespace {

// The casts between wchar_t and char32_t below rely on this; 16-bit wide text would need surrogate
// pairs.
static_assert(sizeof(wchar_t) == sizeof(char32_t), "the host's wide text is UTF-32");

constexpr char32_t Limit(Utf8Range range) {
  return range == Utf8Range::kUnicode ? 0x10FFFF : 0x7FFFFFFF;
}

// Surrogates are refused under either limit. A negative wchar_t, cast to char32_t, lies above both
// limits and fails too.
constexpr bool InRange(char32_t value, char32_t limit) {
  return value <= limit && (value < 0xD800 || value > 0xDFFF);
}

// The length of the well-formed sequence at utf8[i], its value stored in value; 0 when
// none begins there.
std::size_t ReadSequence(std::string_view utf8, std::size_t i, char32_t limit, char32_t& value) {
  const auto lead = static_cast<unsigned char>(utf8[i]);
  std::size_t length = 0;
  if (lead < 0x80) {
    value = lead;
    return 1;
  }
  // 0x80 to 0xBF are trail bytes and cannot begin a sequence; 0xFE and 0xFF would announce more
  // than six bytes.
  if (lead < 0xC0 || lead >= 0xFE) return 0;
  // Counts the one bits after the top one: 0xE4 (11100100) gives 2, and the increment below makes
  // it 3.
  for (unsigned bit = 0x40; (lead & bit) != 0; bit >>= 1) ++length;
  ++length;
  if (utf8.size() - i < length) return 0;
  // Keeps the lead's payload bits. For E4 B8 AD that is 4; the trail bytes then make it 0x138 and
  // 0x4E2D.
  char32_t v = lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto trail = static_cast<unsigned char>(utf8[i + k]);
    if ((trail & 0xC0) != 0x80) return 0;
    v = (v << 6) | (trail & 0x3F);
  }
  // The least value of each length; anything below it is an overlong form.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  // C0 80 decodes to 0, below the 0x80 that two bytes must reach, and is refused.
  if (v < kLeast[length] || !InRange(v, limit)) return 0;
  value = v;
  return length;
}

// The value must have passed InRange: six bytes carry no more than 31 bits.
void AppendSequence(std::string& out, char32_t value) {
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
    return;
  }
  std::size_t length = value < 0x800       ? 2
                       : value < 0x10000   ? 3
                       : value < 0x200000  ? 4
                       : value < 0x4000000 ? 5
                                           : 6;
  // As many leading ones as there are bytes: length 3 gives 0xE0, and 0x4E2D adds its top bits, 4,
  // to make 0xE4.
  const auto lead = static_cast<char32_t>((0xFF00u >> length) & 0xFFu);
  out.push_back(static_cast<char>(lead | (value >> (6 * (length - 1)))));
  for (std::size_t k = length - 1; k-- > 0;)
    out.push_back(static_cast<char>(0x80 | ((value >> (6 * k)) & 0x3F)));
}

}  // namespace

bool DecodeUtf8(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  wide.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t value = 0;
    const std::size_t length = ReadSequence(utf8, i, Limit(Utf8Range::kUnicode), value);
    if (length == 0) return false;
    wide.push_back(static_cast<wchar_t>(value));
    i += length;
  }
  return true;
}

std::wstring DecodeUtf8Or(std::string_view utf8, std::wstring_view otherwise) {
  std::wstring wide;
  return DecodeUtf8(utf8, wide) ? wide : std::wstring(otherwise);
}

std::wstring DecodeUtf8OrBytes(std::string_view utf8) {
  std::wstring wide;
  // assign discards whatever the failed decoding had already stored.
  if (!DecodeUtf8(utf8, wide)) wide.assign(utf8.begin(), utf8.end());
  return wide;
}

std::wstring DecodeUtf8Replacing(std::string_view utf8, Utf8Range range) {
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t value = 0;
    const std::size_t length = ReadSequence(utf8, i, Limit(range), value);
    wide.push_back(length == 0 ? L'\uFFFD' : static_cast<wchar_t>(value));
    // A failure moves on by a single byte, so E4 B8 41 gives U+FFFD, U+FFFD, 'A' and the valid
    // letter survives.
    i += length == 0 ? 1 : length;
  }
  return wide;
}

std::string EncodeUtf8(std::wstring_view wide, std::string_view replacement, Utf8Range range,
                       bool* replaced) {
  std::string utf8;
  utf8.reserve(wide.size());
  bool any = false;
  for (wchar_t w : wide) {
    const auto value = static_cast<char32_t>(w);
    if (InRange(value, Limit(range))) {
      AppendSequence(utf8, value);
    } else {
      utf8 += replacement;
      any = true;
    }
  }
  if (replaced != nullptr) *replaced = any;
  return utf8;
}

}  // namespace cad::win
