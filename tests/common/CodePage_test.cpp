/*
 * Checks the sizes, results and failures of the two code-page conversion calls, with CP_ACP and
 * with pages named outright. The CP_ACP expectations hold for code page 936, so the test that
 * switches the setting has to put it back for whatever runs later in the same process.
 */
#include "cad/win/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, SizeQueryCountsTheTerminatorForNullTerminatedInput) {
  // The two bytes of the first character make one wide unit, so with x and the terminator the
  // count is 3; the way back needs 2 + 1 + 1 = 4 bytes.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xB8\xD6x", -1, nullptr, 0), 3);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u94A2x", -1, nullptr, 0, nullptr, nullptr), 4);
}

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

  ASSERT_EQ(GetACP(), 936u);
  EXPECT_FALSE(cad::win::SetAnsiCodePage(12345));
  ASSERT_TRUE(cad::win::SetAnsiCodePage(1252));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xD8", 1, wide, 4), 1);
  EXPECT_EQ(wide[0], L'\u00D8');
  ASSERT_TRUE(cad::win::SetAnsiCodePage(936));
}

}  // namespace
