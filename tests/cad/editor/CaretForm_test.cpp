/*
 * Checks the visible spelling of control characters, for wide text and for UTF-8 bytes, with line
 * feeds and printable text left alone.
 */
#include "cad/editor/CaretForm.h"

#include <gtest/gtest.h>

#include <string>

namespace cad::editor {
namespace {

TEST(CaretForm, ControlCharactersAreShownAndNothingElseChanges) {
  // A control character is shown as a caret and its code plus 0x40, so 0x1B becomes ^[. From 0x80
  // to 0x9F, M- precedes the form of the code less 0x80: 0x9B gives M-^[.
  const struct {
    std::wstring text;
    std::wstring shown;
  } cases[] = {
      {L"plain \u6570\u5B57 text\n", L"plain \u6570\u5B57 text\n"},
      {L"\x1b]0;owned\a", L"^[]0;owned^G"},
      {L"a\tb\rc\n", L"a^Ib^Mc\n"},
      {std::wstring(L"\0", 1), L"^@"},
      {L"\x1f\x20\x7e\x7f", L"^_ ~^?"},
      {L"\x80\x9b\x9f\xa0", L"M-^@M-^[M-^_\xa0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(CaretForm(c.text), c.shown);
  }
}

TEST(CaretForm, Utf8TextIsShownAlikeAndOtherBytesPass) {
  // C2 9B is judged as the one character U+009B, while a stray FF is passed through.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"\x1b[31mred\x1b[0m", "^[[31mred^[[0m"},
      {"\xC2\x9B"
       "2J \xE6\x95\xB0",
       "M-^[2J \xE6\x95\xB0"},
      {"\xC2\xA0 \xFF\x7F", "\xC2\xA0 \xFF^?"},
      {"line\nnext", "line\nnext"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(CaretFormUtf8(c.text), c.shown);
  }
}

}  // namespace
}  // namespace cad::editor
