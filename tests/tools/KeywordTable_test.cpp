// Every keyword of the palette starts its tool, and each tool command starts the same tool
// from the command prompt without the palette.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/ToolFixture.h"

namespace {

// Types palette keywords and runs host commands, then reads the transcript and the drawing's texts
// to tell which tool answered. One table pairs a keyword and its command with one start prompt, so
// both ways in are held to the same words. Input that cancels the selections lets a tool print its
// prompt and end without writing a text. Words that miss the table by a letter, a blank or a case
// must end up as texts in the drawing instead.
class KeywordTableTest : public ToolFixture {};

TEST_F(KeywordTableTest, EachKeywordAndToolCommandStartsItsTool) {
  const struct {
    const wchar_t* keyword;
    const wchar_t* command;  // the host command of the same tool, or null
    std::u8string prompt;
  } table[] = {
      {L"sum", nullptr, u8"\n已启用求和命令。请选择一组文本:"},
      {L"ssum", nullptr, u8"\n已启用分类求和命令。请选择索引组："},
      {L"stb", nullptr, u8"\n已启用数量表算量命令。请选择钢筋直径："},
      {L"sdot", nullptr, u8"\n已启用设置小数位数命令。请选择一组文本:"},
      {L"sdos", nullptr, u8"\n已启用设置钢筋小圆点半径命令。请选择一组小圆点:"},
      {L"gll", L"qix_getlinelen", u8"\n已启用获取直线长命令。请选择一组直线："},
      {L"spl", L"qix_Split", u8"\n已启用等间距排列直线命令。请选择一组直线："},
      {L"splt", L"qix_SplitText", u8"\n已启用等间距排列文本命令。请选择一组文本："},
      {L"spld", nullptr, u8"\n已启用等间距排列小圆点命令。请选择一组小圆点："},
      {L"splb", nullptr, u8"\n已启用等间距排列块命令。请选择一组块："},
      {L"al", L"qix_AligLeft", u8"\n已启用文本对齐命令。请选择一组文本："},
      {L"dc", nullptr, u8"\n已启用交换文本命令。请选择一对文本："},
      {L"gn", nullptr, u8"\n已启用提取数字命令。请选择一组文本："},
  };
  // Every selection cancelled: each tool ends after its start prompt.
  const std::string cancelled = "*cancel*\n*cancel*\n*cancel*\n";
  for (const auto& entry : table) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(entry.keyword)));
    const std::string typed = Keyword(entry.keyword, cancelled);
    EXPECT_EQ(CountOf(typed, Utf8(entry.prompt)), 1) << typed;
    EXPECT_TRUE(Strings().empty()) << "the keyword was written as a text";
    if (entry.command == nullptr) continue;
    // Counted after the keyword has used the palette, so the comparison below sees just the
    // openings made by the command.
    const int openings = m_frontEnd.Openings();
    const std::string run = Command(entry.command, cancelled);
    EXPECT_EQ(CountOf(run, Utf8(entry.prompt)), 1) << run;
    EXPECT_EQ(m_frontEnd.Openings(), openings) << "a tool command showed the palette";
  }
}

TEST_F(KeywordTableTest, AnythingElseIsWrittenAsALiteralText) {
  for (const wchar_t* literal : {L"Sum", L" stb", L"Gll", L"spl2", L"s"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(literal)));
    // A fresh drawing leaves the literal as the sole text, which the exact list comparison needs.
    m_documents.NewDrawing();
    Configure({IDC_OUT_NEW, IDC_ARR_AUTO, 1});
    const std::string transcript = Keyword(literal, "5,5\n");
    EXPECT_EQ(Strings(), std::vector<std::wstring>{literal}) << transcript;
    // These characters begin each start prompt in the table above, so zero hits means none of
    // those tools started.
    EXPECT_EQ(CountOf(transcript, Utf8(u8"已启用")), 0) << transcript;
  }
}

}  // namespace
