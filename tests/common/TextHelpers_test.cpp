#include "common/TextHelpers.h"

#include <gtest/gtest.h>

#include "common/SystemText.h"

namespace {

TEST(TextHelpers, WideToNarrowWritesGbkBytes) {
  static const struct {
    std::wstring wide;
    std::string narrow;
  } cases[] = {
      {L"", ""},
      {L"L=3500", "L=3500"},
      {L"\u94A2\u7B4B", "\xB8\xD6\xBD\xEE"},     // 钢筋
      {L"\u03A612", "\xA6\xB5" "12"},            // Φ12
      {L"a\uAC00b", "a?b"},                      // Hangul is not in GBK
      {std::wstring(L"ab\0cd", 5), "ab"},        // up to the first null
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToNarrow(c.wide), c.narrow) << testing::PrintToString(c.narrow);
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
      {"\xEF\xBB\xBF", L"\u9518\uFFFD"},        // UTF-8 BOM bytes are GBK text, not a BOM
      {"x\xB8", L"x\uFFFD"},                     // a lone lead byte at the end
      {"\xFF" "a", L"\uFFFDa"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NarrowToWide(c.narrow), c.wide) << testing::PrintToString(c.narrow);
  }
}

TEST(TextHelpers, RoundTripKeepsEveryGbkCharacter) {
  std::string narrow = "\xC4\xE3\xBA\xC3 \xA1\xC1 %%C12";
  EXPECT_EQ(WideToNarrow(NarrowToWide(narrow)), narrow);
}

TEST(TextHelpers, NumberCharsKeepsSignsPointsAndDigits) {
  static const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {"2.5mm", "2.5"}, {"h=3.00", "3.00"}, {"abc", ""}, {"", ""},
      {"1.2.3", "1.2.3"}, {"-", "-"}, {"\xA6\xB5" "12+4", "12+4"}, {"1e5", "15"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberChars(c.text), c.kept) << c.text;
}

TEST(SystemText, ConvertsSourceTextToTheCodePageOnce) {
  const std::string& message = SysText(u8"数字错误");
  EXPECT_EQ(message, "\xCA\xFD\xD7\xD6\xB4\xED\xCE\xF3");
  EXPECT_EQ(&SysText(u8"数字错误"), &message);
  EXPECT_EQ(SysWideText(u8"卸载"), L"\u5378\u8F7D");
}

}  // namespace
