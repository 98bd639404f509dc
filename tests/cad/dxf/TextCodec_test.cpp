/*
 * Pins down which code page a drawing's version and code page name lead to, and how text converts
 * under that page in both directions. The conversion tests walk tables of byte and wide text
 * pairs, building a codec for each row, and each encoded row is decoded again, so the two
 * directions must undo each other. The first test also switches the host's ANSI page and leaves it
 * at 936.
 */
#include "cad/dxf/TextCodec.h"

#include <gtest/gtest.h>

#include "cad/win/CodePage.h"

namespace cad::dxf {
namespace {

TEST(TextCodec, CodePageNamesAndVersions) {
  const struct {
    const char* name;
    std::optional<UINT> codePage;
  } names[] = {
      {"ANSI_936", 936}, {"ansi_1252", 1252},         {" ANSI_949 ", 949},
      {"DOS850", 850},   {"ANSI_9999", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePageFromName(c.name), c.codePage);
  }
  EXPECT_EQ(TextCodec::ForFile("AC1015", "ANSI_936").CodePage(), 936u);
  EXPECT_EQ(TextCodec::ForFile("AC1018", "ANSI_1252").CodePage(), 1252u);
  // AC1021 and AC1032 give UTF-8 whatever page is named, even ANSI_936, while AC1015 and AC1018
  // above follow the name.
  EXPECT_EQ(TextCodec::ForFile("AC1021", "ANSI_936").CodePage(), CP_UTF8);
  EXPECT_EQ(TextCodec::ForFile("AC1032", "").CodePage(), CP_UTF8);

  ASSERT_TRUE(cad::win::SetAnsiCodePage(1252));
  EXPECT_EQ(TextCodec::ForFile("AC1009", "").CodePage(), 1252u) << "no code page named: the host's";
  // Switching the host page between two calls shows that it is looked up anew for each codec.
  ASSERT_TRUE(cad::win::SetAnsiCodePage(936));
  EXPECT_EQ(TextCodec::ForFile("", "").CodePage(), 936u);
}

TEST(TextCodec, DecodesCodePageEscapesAndCarets) {
  // A caret takes the next character minus 0x40: I (0x49) gives tab (9), ^ (0x5E) gives 0x1E.
  // Caret and blank stand for the caret itself. Malformed UTF-8 yields one U+FFFD per bad byte,
  // five in the last row.
  const struct {
    UINT codePage;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {936, "\xB8\xD6\xBD\xEE", L"\u94A2\u7B4B"},      // GBK 钢筋
      {936, "\xB8\xD6\\U+00D8", L"\u94A2\u00D8"},      // escape beside GBK
      {936, "\\U+d83d\\U+DE00!", L"\U0001F600!"},      // surrogate pair
      {936, "\\U+12", L"\\U+12"},                      // too short: kept
      {936, "\xA6\xA1^ 12", L"\u0391^12"},             // caret after a double-byte char
      {CP_UTF8, "\xE9\x92\xA2%%C12", L"\u94A2%%C12"},  // control code stays
      {CP_UTF8, "a^Ib^Jc^ d^", L"a\tb\nc^d^"},
      {CP_UTF8, "^1^", L"^1^"},  // not caret escapes
      {CP_UTF8, "^^", L"\x1E"},
      {1252, "\xD8 10", L"\u00D8 10"},
      {CP_UTF8, "\xF0\x9F\x98\x80\xC3\x98", L"\U0001F600\u00D8"},
      {CP_UTF8, "a\xC3", L"a\uFFFD"},                                        // cut short
      {CP_UTF8, "\xC0\xAF\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong, surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(TextCodec(c.codePage).Decode(c.bytes), c.text);
  }
}

TEST(TextCodec, EncodesInTheFilesCodePageAndEscapesTheRest) {
  // U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00. In the last row only the
  // backslash that would start an escape is written as \U+005C, so decoding doesn't turn \U+0041
  // into A; the one before n passes unchanged.
  const struct {
    UINT codePage;
    std::wstring text;
    std::string bytes;
  } cases[] = {
      {936, L"\u94A2\u7B4B 12", "\xB8\xD6\xBD\xEE 12"},
      {936, L"\u94A2\u00D8", "\xB8\xD6\\U+00D8"},  // Ø is not in GBK
      {936, L"\U0001F600", "\\U+D83D\\U+DE00"},
      {1252, L"\u94A2\u00D8", "\\U+94A2\xD8"},
      {CP_UTF8, L"\u94A2\u00D8", "\xE9\x92\xA2\xC3\x98"},
      {CP_UTF8, L"^12\tx\n", "^ 12^Ix^J"},
      {20127, L"%%c\u00E9", "%%c\\U+00E9"},
      {936, L"a\\U+0041\\n", "a\\U+005CU+0041\\n"},  // a literal escape stays literal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    TextCodec codec(c.codePage);
    std::string bytes = codec.Encode(c.text);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(codec.Decode(bytes), c.text) << "reads back as written";
  }
}

}  // namespace
}  // namespace cad::dxf
