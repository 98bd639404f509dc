// Sum and classified sum, typed into the palette of the loaded module.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/ToolFixture.h"

namespace {

class SumsTest : public ToolFixture {};

TEST_F(SumsTest, SumAddsTheReadableTextsAndNamesTheOthers) {
  Configure({IDC_OUT_MODIFY, IDC_ARR_AUTO, 2});
  AddText(0, 0, L"1.5");
  AddText(0, 2, L"2");
  AddText(0, 4, L"abc");
  const AcDbObjectId target = AddText(20, 0, L"total");
  const std::string transcript = Keyword(L"sum", Window(-1, -1, 5, 5) + Window(19, -1, 30, 1));
  EXPECT_EQ(StringOf(target), L"3.50") << transcript;
  EXPECT_EQ(CountOf(transcript, Utf8(u8"abc数字错误")), 1) << transcript;
  EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用求和命令。请选择一组文本:")), 1) << transcript;
}

}  // namespace
