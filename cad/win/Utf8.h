// The host's one UTF-8 codec: a strict decoding, a replacing decoding and a replacing
// encoding. The code-page calls serve CP_UTF8 with it; the rest of the host calls it
// directly. Wide text is UTF-32 in the host.
#pragma once

#include <string>
#include <string_view>

namespace cad::win {

// The values a replacing form carries. kUnicode: the Unicode scalar values. kRfc2279:
// every value of 31 bits but the surrogates, in up to six bytes, as the original
// definition of UTF-8 had it and as the code-page calls have always read and written it.
enum class Utf8Range { kUnicode, kRfc2279 };

// U+FFFD in UTF-8.
inline constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// Decodes well-formed UTF-8 (Unicode scalar values in their shortest form) into wide.
// Returns false, leaving wide unspecified, for anything else: a stray or overlong
// form, a surrogate, a value above U+10FFFF or a sequence cut short.
bool DecodeUtf8(std::string_view utf8, std::wstring& wide);

// What the host shows in place of a text that is not UTF-8.
inline constexpr std::wstring_view kNotUtf8 = L"(text not in UTF-8)";

// The strict decoding of utf8, or otherwise when it is not well-formed.
std::wstring DecodeUtf8Or(std::string_view utf8, std::wstring_view otherwise = kNotUtf8);

// The strict decoding of utf8, or, when it is not well-formed, each of its bytes widened as
// it stands, so that a name typed in another encoding is still shown and used.
std::wstring DecodeUtf8OrBytes(std::string_view utf8);

// Decodes utf8, each byte that does not begin a well-formed sequence of the range
// becoming one U+FFFD; the decoding resumes at the byte after it.
std::wstring DecodeUtf8Replacing(std::string_view utf8, Utf8Range range);

// Encodes wide text; each value outside the range (a surrogate, a negative value) is
// written as replacement, and *replaced, when given, says whether any was.
std::string EncodeUtf8(std::wstring_view wide, std::string_view replacement = kUtf8Replacement,
                       Utf8Range range = Utf8Range::kUnicode, bool* replaced = nullptr);

}  // namespace cad::win
