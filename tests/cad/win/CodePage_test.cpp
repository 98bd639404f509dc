/*
 * Checks UTF-8 conversion and the Windows-style code-page calls against the same tables, so that
 * both must agree on what each malformed sequence or unmappable character becomes. Decoding is
 * tried strictly, with fallbacks, and with replacement in two ranges, the Unicode one and the
 * 31-bit one used by the code-page calls. The tables put values such as 0x7FFFFFFF into one
 * wchar_t, so they need a 32-bit wchar_t. The code-page tests rely on an ANSI code page of 936, a
 * setting of the whole process that the last test changes and puts back.
 */
#include "cad/win/CodePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cad/win/Utf8.h"

namespace {

using cad::win::Utf8Range;

// The wide text the code-page call makes of all the bytes.
std::wstring ThroughMultiByteToWideChar(const std::string& bytes) {
  const int size = static_cast<int>(bytes.size());
  // With no buffer the call returns only the number of wide characters needed; the second call
  // must then write exactly that many. The byte count is explicit, so no terminator is added to
  // the result.
  const int count = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, wide.data(), count), count);
  return wide;
}

// A bad lead byte costs one replacement character and decoding resumes at the very next byte. F0
// 9F 98 followed by "x" therefore gives three: one for the unfinished F0 and one each for 9F and
// 98, which begin nothing, and the "x" survives. E4 C3 98 gives one, then the good pair C3 98 as
// U+00D8. The two replacing columns differ only above U+10FFFF, where the 31-bit range decodes F4
// 90 80 80 to 0x110000 and the Unicode range replaces all four bytes.
TEST(Utf8, DecodesStrictlyOrReplacingEachByteThatBeginsNoSequence) {
  const std::wstring r1 = L"\uFFFD", r2 = r1 + r1, r3 = r2 + r1, r4 = r3 + r1, r5 = r4 + r1;
  static const struct {
    const char* what;
    std::string bytes;
    std::optional<std::wstring> strict;  // nothing: refused
    std::wstring unicode;                // replacing, Unicode range
    std::wstring rfc2279;                // replacing, 31-bit range (the code-page call)
  } cases[] = {
      {"empty", "", L"", L"", L""},
      {"ascii and a null", std::string("a\0b", 3), std::wstring(L"a\0b", 3),
       std::wstring(L"a\0b", 3), std::wstring(L"a\0b", 3)},
      {"two and three bytes", "\xC3\x98\xE4\xBD\xA0", L"\u00D8\u4F60", L"\u00D8\u4F60",
       L"\u00D8\u4F60"},
      {"byte order mark kept", "\xEF\xBB\xBFx", L"\uFEFFx", L"\uFEFFx", L"\uFEFFx"},
      {"outside the BMP", "\xF0\x9F\x98\x80!", L"\U0001F600!", L"\U0001F600!", L"\U0001F600!"},
      {"last scalar", "\xF4\x8F\xBF\xBF", L"\U0010FFFF", L"\U0010FFFF", L"\U0010FFFF"},
      {"last before surrogates", "\xED\x9F\xBF", L"\uD7FF", L"\uD7FF", L"\uD7FF"},
      {"stray trail byte",
       "\x80"
       "a",
       std::nullopt, r1 + L"a", r1 + L"a"},
      {"bytes that never lead",
       "\xFE\xFF"
       "a",
       std::nullopt, r2 + L"a", r2 + L"a"},
      {"overlong two bytes", "\xC0\xAF", std::nullopt, r2, r2},
      {"overlong three bytes", "\xE0\x80\xAF", std::nullopt, r3, r3},
      {"overlong four bytes", "\xF0\x82\x82\xAC", std::nullopt, r4, r4},
      {"overlong five bytes", "\xF8\x80\x80\x80\xAF", std::nullopt, r5, r5},
      {"high surrogate", "\xED\xA0\x80", std::nullopt, r3, r3},
      {"low surrogate", "\xED\xBF\xBF", std::nullopt, r3, r3},
      {"cut short at the end", "a\xE4\xBD", std::nullopt, L"a" + r2, L"a" + r2},
      {"cut short by ascii", "\xF0\x9F\x98x", std::nullopt, r3 + L"x", r3 + L"x"},
      {"good after bad", "\xE4\xC3\x98", std::nullopt, r1 + L"\u00D8", r1 + L"\u00D8"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, r4, std::wstring(1, wchar_t(0x110000))},
      {"five bytes", "\xF8\x88\x80\x80\x80", std::nullopt, r5, std::wstring(1, wchar_t(0x200000))},
      {"six bytes", "\xFD\xBF\xBF\xBF\xBF\xBF", std::nullopt, r5 + r1,
       std::wstring(1, wchar_t(0x7FFFFFFF))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring wide;
    const bool decoded = cad::win::DecodeUtf8(c.bytes, wide);
    EXPECT_EQ(decoded, c.strict.has_value());
    if (decoded && c.strict) {
      EXPECT_EQ(wide, *c.strict);
    }
    // The fallback text stands in for the whole string, even when only one byte of it is bad.
    EXPECT_EQ(cad::win::DecodeUtf8Or(c.bytes, L"#"), c.strict.value_or(L"#"));
    // Here the fallback keeps one wide character per byte, converted as a plain char, so bytes
    // from 0x80 up become negative values where char is signed.
    EXPECT_EQ(cad::win::DecodeUtf8OrBytes(c.bytes),
              c.strict.value_or(std::wstring(c.bytes.begin(), c.bytes.end())));
    EXPECT_EQ(cad::win::DecodeUtf8Replacing(c.bytes, Utf8Range::kUnicode), c.unicode);
    EXPECT_EQ(cad::win::DecodeUtf8Replacing(c.bytes, Utf8Range::kRfc2279), c.rfc2279);
    // A byte count of 0 is an error for MultiByteToWideChar, not an empty conversion, so the empty
    // row is left out.
    if (!c.bytes.empty()) {
      EXPECT_EQ(ThroughMultiByteToWideChar(c.bytes), c.rfc2279);
    }
  }
}

TEST(Utf8, EncodesReplacingWhatTheRangeLacks) {
  static const struct {
    const char* what;
    std::wstring wide;
    std::string unicode;  // replaced by U+FFFD
    std::string rfc2279;  // the code-page call, replaced by its default character '#'
  } cases[] = {
      {"ascii and a null", std::wstring(L"a\0", 2), std::string("a\0", 2), std::string("a\0", 2)},
      {"two and three bytes", L"\u00D8\u4F60", "\xC3\x98\xE4\xBD\xA0", "\xC3\x98\xE4\xBD\xA0"},
      {"outside the BMP", L"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"last scalar", L"\U0010FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lone surrogates",
       {wchar_t(0xD800), L'x', wchar_t(0xDFFF)},
       "\xEF\xBF\xBDx\xEF\xBF\xBD",
       "#x#"},
      {"above U+10FFFF", {wchar_t(0x110000)}, "\xEF\xBF\xBD", "\xF4\x90\x80\x80"},
      {"largest of 31 bits", {wchar_t(0x7FFFFFFF)}, "\xEF\xBF\xBD", "\xFD\xBF\xBF\xBF\xBF\xBF"},
      {"negative", {wchar_t(-1), L'\u00D8'}, "\xEF\xBF\xBD\xC3\x98", "#\xC3\x98"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as true so that the rows without a replacement prove the encoder writes false.
    bool replaced = true;
    EXPECT_EQ(cad::win::EncodeUtf8(c.wide), c.unicode);
    EXPECT_EQ(cad::win::EncodeUtf8(c.wide, "#", Utf8Range::kRfc2279, &replaced), c.rfc2279);
    // Works because no input contains '#' itself: one in the expected bytes can only be the
    // replacement.
    EXPECT_EQ(replaced, c.rfc2279.find('#') != std::string::npos);

    const int size = static_cast<int>(c.wide.size());
    // Large enough for the longest expected result of this call, the six bytes of 0x7FFFFFFF.
    char narrow[16] = {};
    BOOL used = FALSE;
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, c.wide.data(), size, narrow, sizeof narrow, "#", &used);
    // Built from the returned length, so the null character in the first row is compared too.
    EXPECT_EQ(std::string(narrow, static_cast<std::size_t>(n)), c.rfc2279);
    EXPECT_EQ(used != FALSE, replaced);
  }
}

// Each length adds payload bits: 7, 11, 16, 21, 26 and 31 for one to six bytes. The table takes
// the smallest and largest value of each, with both sides of U+10FFFF in between.
TEST(Utf8, EveryLengthRoundTripsAtItsBounds) {
  static const struct {
    char32_t value;
    std::size_t length;
  } cases[] = {
      {0x0, 1},      {0x7F, 1},      {0x80, 2},      {0x7FF, 2},      {0x800, 3},
      {0xFFFF, 3},   {0x10000, 4},   {0x10FFFF, 4},  {0x110000, 4},   {0x1FFFFF, 4},
      {0x200000, 5}, {0x3FFFFFF, 5}, {0x4000000, 6}, {0x7FFFFFFF, 6},
  };
  for (const auto& c : cases) {
    // Cast to an integer type so that the trace shows a hexadecimal number; char32_t has no usable
    // stream output in C++20.
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned long>(c.value));
    const std::wstring wide(1, static_cast<wchar_t>(c.value));
    const std::string bytes = cad::win::EncodeUtf8(wide, "#", Utf8Range::kRfc2279);
    EXPECT_EQ(bytes.size(), c.length);
    EXPECT_EQ(cad::win::DecodeUtf8Replacing(bytes, Utf8Range::kRfc2279), wide);
    std::wstring strict;
    // The length alone does not decide this: 0x10FFFF and 0x110000 both take four bytes, but
    // strict decoding accepts only the first.
    EXPECT_EQ(cad::win::DecodeUtf8(bytes, strict), c.value <= 0x10FFFF);
  }
}

// A length of -1 means the input ends at its null, which is then converted and counted. B8 D6 is
// one character in code page 936, so the first call counts 1 + 1 + 1 = 3 wide characters and the
// reverse 2 + 1 + 1 = 4 bytes.
TEST(CodePage, SizeQueryCountsTheTerminatorForNullTerminatedInput) {
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xB8\xD6x", -1, nullptr, 0), 3);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u94A2x", -1, nullptr, 0, nullptr, nullptr), 4);
}

// Each input needs two units of output and is offered one: two letters, then one character that
// takes two bytes in code page 936.
TEST(CodePage, ShortBufferFailsWithZero) {
  wchar_t wide[1];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", 2, wide, 1), 0);
  char narrow[1];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u94A2", 1, narrow, 1, nullptr, nullptr), 0);
}

TEST(CodePage, UnmappableCharacterUsesTheDefaultCharacter) {
  char narrow[8] = {};
  BOOL used = FALSE;
  // Ø is not in code page 936; 钢 is.
  int n = WideCharToMultiByte(CP_ACP, 0, L"\u00D8\u94A2", 2, narrow, 8, "#", &used);
  EXPECT_EQ(std::string(narrow, n), "#\xB8\xD6");
  EXPECT_TRUE(used);
  // The flag is still TRUE from the call before, so the check below also proves that a clean
  // conversion resets it.
  n = WideCharToMultiByte(CP_ACP, 0, L"\u94A2", 1, narrow, 8, "#", &used);
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(used);
}

TEST(CodePage, ExplicitCodePagesAndTheAnsiSetting) {
  wchar_t wide[4] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE4\xBD\xA0", 3, wide, 4), 1);
  EXPECT_EQ(wide[0], L'\u4F60');
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "\xD8", 1, wide, 4), 1);
  EXPECT_EQ(wide[0], L'\u00D8');
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a\x80", 2, wide, 4), 0);

  // The tests above depend on this value, so the test stops here if it does not hold, before
  // changing anything.
  ASSERT_EQ(GetACP(), 936u);
  EXPECT_FALSE(cad::win::SetAnsiCodePage(12345));
  ASSERT_TRUE(cad::win::SetAnsiCodePage(1252));
  // These two checks are EXPECTs, so a failure in them still reaches the call that restores 936.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xD8", 1, wide, 4), 1);
  EXPECT_EQ(wide[0], L'\u00D8');
  ASSERT_TRUE(cad::win::SetAnsiCodePage(936));
}

}  // namespace
