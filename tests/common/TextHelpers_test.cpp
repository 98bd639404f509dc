/*
 * Checks the conversions between wide and narrow text, the cut to the last characters and the
 * extraction of number characters. The conversions follow the ANSI code page, which is one setting
 * for the process: the tests expect 936, and those that switch it set 936 again at their end. Most
 * tests run a table of inputs and results, and the conversions are also compared with direct
 * code-page calls, which serve as the reference.
 */
#include "common/TextHelpers.h"

#include <gtest/gtest.h>

#include "cad/win/CodePage.h"
#include "common/SystemText.h"

namespace {

TEST(TextHelpers, WideToNarrowWritesGbkBytes) {
  static const struct {
    std::wstring wide;
    std::string narrow;
  } cases[] = {
      {L"", ""},
      {L"L=3500", "L=3500"},
      {L"\u94A2\u7B4B", "\xB8\xD6\xBD\xEE"},  // 钢筋
      {L"\u03A612",
       "\xA6\xB5"
       "12"},                              // Φ12
      {L"a\uAC00b", "a?b"},                // Hangul is not in GBK
      {std::wstring(L"ab\0cd", 5), "ab"},  // up to the first null
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToNarrow(c.wide), c.narrow) << testing::PrintToString(c.narrow);
  }
  // Into one buffer used again, forwards and backwards: nothing of an earlier text stays.
  std::string reused = "left from before";
  // The second pass walks the table from its end, so a text that followed a shorter one now
  // follows a longer one, and a tail left in the buffer would show.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      const auto& c = cases[pass == 0 ? k : std::size(cases) - 1 - k];
      WideToNarrow(c.wide, reused);
      EXPECT_EQ(reused, c.narrow) << testing::PrintToString(c.narrow) << " pass " << pass;
    }
  }
}

TEST(TextHelpers, NarrowToWideReadsGbkBytes) {
  static const struct {
    std::string narrow;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"abc", L"abc"},
      {"\xB8\xD6\xBD\xEE", L"\u94A2\u7B4B"},
      {"\xEF\xBB\xBF", L"\u9518\uFFFD"},  // UTF-8 BOM bytes are GBK text, not a BOM
      {"x\xB8", L"x\uFFFD"},              // a lone lead byte at the end
      {"\xFF"
       "a",
       L"\uFFFDa"},
      {"a text longer than the wrapper holds", L"a text longer than the wrapper holds"},
      {"\xB8\xD6\xBD\xEE longer than the wrapper holds",
       L"\u94A2\u7B4B longer than the wrapper holds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NarrowToWide(c.narrow), c.wide) << testing::PrintToString(c.narrow);
  }
  // Into one buffer used again, forwards and backwards: nothing of an earlier text stays.
  std::wstring reused = L"left from before";
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      const auto& c = cases[pass == 0 ? k : std::size(cases) - 1 - k];
      NarrowToWide(c.narrow, reused);
      EXPECT_EQ(reused, c.wide) << testing::PrintToString(c.narrow) << " pass " << pass;
    }
  }
}

TEST(TextHelpers, RoundTripKeepsEveryGbkCharacter) {
  std::string narrow = "\xC4\xE3\xBA\xC3 \xA1\xC1 %%C12";
  EXPECT_EQ(WideToNarrow(NarrowToWide(narrow)), narrow);
}

// The conversions straight through the code-page calls, as the texts' reference bytes.
std::string NarrowByCodePage(const std::wstring& wide) {
  // The length -1 reads up to the first null and counts the terminator, so "12" gives size 3.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow.data(), size, nullptr, nullptr);
  // Building the result from the pointer drops the terminator that size included.
  return narrow.c_str();
}

std::wstring WideByCodePage(const std::string& narrow) {
  // The length is explicit here, so nulls inside the text are converted too and no terminator is
  // counted. An empty text gives 0 and returns at the check below.
  const int count =
      MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
  if (count <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), wide.data(),
                      count);
  // Cuts at the first null: "ab\0cd" converts to five units and comes back as "ab".
  return wide.c_str();
}

// Plain ASCII texts skip the code-page calls; mixed ones must not. Both must give the
// bytes the calls give, in every code page.
TEST(TextHelpers, ConversionsMatchTheCodePageCallsInEveryCodePage) {
  std::string everyAscii;
  // Starts at 1 because a null would end the text, and stops at 0x7F, the last ASCII character.
  for (int c = 1; c < 0x80; ++c) everyAscii.push_back(static_cast<char>(c));
  const std::wstring everyAsciiWide(everyAscii.begin(), everyAscii.end());
  // Non-ASCII characters stand at the start, in the middle, at the end and on either side of a
  // null, so a shortcut for plain ASCII that looks at only part of the text would be caught.
  const std::wstring wides[] = {
      L"",
      L"1034.50",
      everyAsciiWide,
      L"12\u00D8",
      L"\u00D812",
      L"x\u94A2y",
      std::wstring(L"ab\0\u94A2", 4),
      std::wstring(L"\u94A2\0ab", 4),
      std::wstring(L"ab\0cd", 5),
      L"a\x7F\x80",
  };
  const std::string narrows[] = {
      "",
      "1034.50",
      everyAscii,
      "12\xD8",
      "\xB8\xD6"
      "12",
      "x\xB8\xD6y",
      std::string("ab\0\xB8\xD6", 5),
      std::string("\xB8\xD6\0ab", 5),
      std::string("ab\0cd", 5),
      "a\x7F\x80",
  };
  for (UINT codePage : {936u, 1252u, 932u, 65001u}) {
    ASSERT_TRUE(cad::win::SetAnsiCodePage(codePage)) << codePage;
    for (const std::wstring& wide : wides) {
      EXPECT_EQ(WideToNarrow(wide), NarrowByCodePage(wide))
          << codePage << " " << testing::PrintToString(wide);
    }
    for (const std::string& narrow : narrows) {
      EXPECT_EQ(NarrowToWide(narrow), WideByCodePage(narrow))
          << codePage << " " << testing::PrintToString(narrow);
    }
  }
  ASSERT_TRUE(cad::win::SetAnsiCodePage(936));
  // The loop above shows only agreement with the calls; this shows that under 936 each ASCII
  // character keeps its value both ways.
  EXPECT_EQ(WideToNarrow(everyAsciiWide), everyAscii);
  EXPECT_EQ(NarrowToWide(everyAscii), everyAsciiWide);
}

// Characters outside the Basic Multilingual Plane are surrogate pairs where wchar_t has
// 16 bits, and single units where it has 32: each is one character either way.
TEST(TextHelpers, CharactersOutsideTheBasicPlaneConvertWhole) {
  static const struct {
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {L"\U0001F600", "\xF0\x9F\x98\x80"},
      {L"x\U00020000y", "x\xF0\xA0\x80\x80y"},
      {L"\u94A2\U0010FFFF", "\xE9\x92\xA2\xF4\x8F\xBF\xBF"},
  };
  // These characters have no GBK bytes, so the ANSI code page has to be UTF-8 for them to survive
  // the way to narrow text.
  ASSERT_TRUE(cad::win::SetAnsiCodePage(CP_UTF8));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(WideToNarrow(c.wide), c.utf8);
    EXPECT_EQ(NarrowToWide(c.utf8), c.wide);
    EXPECT_EQ(SysWideText(std::u8string_view(reinterpret_cast<const char8_t*>(c.utf8.data()),
                                             c.utf8.size())),
              c.wide);
  }
  ASSERT_TRUE(cad::win::SetAnsiCodePage(936));
}

TEST(TextHelpers, LastCharactersNeverSplitASurrogatePair) {
  // The pair is built from its two units, so it is a surrogate pair even where wchar_t has 32 bits
  // and the \U literals below are single units.
  const wchar_t high = static_cast<wchar_t>(0xD840);
  const wchar_t low = static_cast<wchar_t>(0xDC00);
  const std::wstring pair{high, low};
  static const struct {
    std::wstring wide;
    // Counts characters, not units: the last one of "a" plus the pair is the whole pair. A text
    // with fewer characters than asked for gives an empty result, not the text itself.
    std::size_t count;
    std::wstring last;
  } cases[] = {
      {L"abc", 2, L"bc"},
      {L"ab", 2, L"ab"},
      {L"a", 2, L""},
      {L"", 1, L""},
      {L"abc", 0, L""},
      {L"ab\U00020000", 2, L"b\U00020000"},
      {L"\U0001F600\U00020000", 2, L"\U0001F600\U00020000"},
      {L"\U0001F600", 2, L""},
      {L"a" + pair, 1, pair},
      {L"a" + pair, 2, L"a" + pair},
      {pair, 2, L""},
      {pair + L"b", 2, pair + L"b"},
      {std::wstring{L'a', low}, 1, std::wstring{low}},  // a lone unit is a character of its own
      {std::wstring{high, L'b'}, 1, L"b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.wide) + " " + std::to_string(c.count));
    EXPECT_EQ(LastCharacters(c.wide, c.count), c.last);
  }
}

TEST(TextHelpers, NumberCharsKeepsSignsPointsAndDigits) {
  static const struct {
    std::string text;
    // Two percent signs with three digits are dropped as one character code, so "%%13225" keeps 25
    // and "%%1234" keeps 4. With only two digits there is no code and "%%12" keeps 12. An exponent
    // is not understood: "1e5" loses its letter and becomes 15.
    std::string kept;
  } cases[] = {
      {"2.5mm", "2.5"},
      {"h=3.00", "3.00"},
      {"abc", ""},
      {"", ""},
      {"1.2.3", "1.2.3"},
      {"-", "-"},
      {"\xA6\xB5"
       "12+4",
       "12+4"},
      {"1e5", "15"},
      {"%%C12", "12"},
      {"%%13225", "25"},
      {"%%%-5", "-5"},
      {"%%12", "12"},
      {"%%1234", "4"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberChars(c.text), c.kept) << c.text;
}

TEST(TextHelpers, NumberCharsAfterSeparatorTakeWhatFollowsTheLastOne) {
  static const struct {
    std::string text;
    // Both = and : separate, while a comma does not: "L=1,250mm" gives 1250. A separator with
    // nothing after it is passed over, so "1:2=" gives the 2 between the two separators and "3.5="
    // gives 3.5.
    std::string kept;
  } cases[] = {
      {"L=1,250mm", "1250"},   {"a:1,b:2", "2"}, {"3.5=", "3.5"}, {"=", ""}, {"", ""},
      {"x=%%1323600", "3600"}, {"12", "12"},     {"1:2=", "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberCharsAfterSeparator(c.text), c.kept) << c.text;
}

TEST(SystemText, ConvertsSourceTextToTheCodePageOnce) {
  const std::string& message = SysText(u8"数字错误");
  EXPECT_EQ(message, "\xCA\xFD\xD7\xD6\xB4\xED\xCE\xF3");
  // Compares addresses: the second call has to return the same stored string, not just an equal
  // one, so a reference kept from the first call still refers to it.
  EXPECT_EQ(&SysText(u8"数字错误"), &message);
  EXPECT_EQ(SysWideText(u8"卸载"), L"\u5378\u8F7D");
}

}  // namespace
