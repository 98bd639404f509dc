// The keyword dispatcher in the real host: exact lookup, the literal-text fallback in
// every output mode, and errors of a tool passing through.
#include "tools/KeywordTools.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SystemText.h"
#include "common/TextHelpers.h"
#include "expr/ExpressionExcept.h"
#include "host/DocData.h"
#include "tests/support/CalcFixture.h"

namespace {

using enum OutputMode;

// The map holds plain function addresses, which carry no state of their own, so a run is recorded
// in this global. It outlives a test and has to be zeroed before each case, or an earlier hit
// would count again.
int g_toolRuns = 0;
void CountingTool() { ++g_toolRuns; }
void FailingTool() { throw ExpressionExcept(SysText(u8"数字错误")); }

class KeywordToolsTest : public CalcFixture {
 protected:
  void SetUp() override {
    g_toolRuns = 0;
    m_map = {{"spl", &CountingTool}, {"gn", &FailingTool}};
  }
  KeywordToolMap m_map;
};

TEST_F(KeywordToolsTest, OnlyTheWholeExactKeywordRunsItsTool) {
  struct Case {
    std::string text;
    bool runsTool;
  } cases[] = {
      {"spl", true},   {"Spl", false}, {"SPL", false}, {" spl", false}, {"spl ", false},
      {"spl2", false}, {"sp", false},  {"=", false},   {"=5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    CurrentDocData().SetOutputMode(kNew);
    g_toolRuns = 0;
    // The point answers the placing of a literal text; the counting tool reads no input, so the
    // row that runs it leaves the point unused.
    const std::string transcript = Run([&] { DispatchKeyword(m_map, c.text); }, "4,4\n");
    EXPECT_EQ(g_toolRuns, c.runsTool ? 1 : 0);
    // Anything but a keyword is placed as that literal text.
    const std::vector<std::wstring> written =
        c.runsTool ? std::vector<std::wstring>{} : std::vector<std::wstring>{NarrowToWide(c.text)};
    EXPECT_EQ(Strings(), written) << transcript;
  }
}

TEST_F(KeywordToolsTest, LiteralTextGoesIntoEverySelectedTextByTheOutputMode) {
  struct Case {
    OutputMode mode;
    std::string input;
    std::vector<std::wstring> after;
  } cases[] = {
      {kModify, Window(-1, -1, 25, 2), {L"==5", L"==5", L"==5"}},
      {kAuto, Window(-1, -1, 15, 2), {L"c", L"==5", L"==5"}},
      {kModify, Window(100, 100, 101, 101), {L"c", L"b", L"a"}},
      {kModify, "*cancel*\n", {L"c", L"b", L"a"}},
      {kNew, "*cancel*\n", {L"c", L"b", L"a"}},
      {kNew, "30,0\n", {L"c", L"b", L"a", L"==5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + testing::PrintToString(c.input));
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    CurrentDocData().SetOutputMode(c.mode);
    // Created from right to left, so the expected c, b, a is creation order and not X order. A
    // window ending at x = 15 takes the texts at 0 and 10 and leaves c at 20 alone.
    AddText(20, 0, L"c");
    AddText(10, 0, L"b");
    AddText(0, 0, L"a");
    const std::string transcript = Run([&] { DispatchKeyword(m_map, "==5"); }, c.input);
    EXPECT_EQ(Strings(), c.after) << transcript;
    // Modify and auto ask for the texts once even when the window is empty or the answer is a
    // cancel.
    EXPECT_EQ(CountOf(transcript, Utf8(u8"选择要修改的文本集合:")), c.mode == kNew ? 0 : 1)
        << transcript;
  }
}

TEST_F(KeywordToolsTest, AnErrorOfAToolLeavesTheDispatcher) {
  std::string message;
  Run([&] {
    // Caught inside the callback, so the error has passed through DispatchKeyword but not yet
    // through Run.
    try {
      DispatchKeyword(m_map, "gn");
    } catch (const ExpressionExcept& e) {
      message = e.Message();
    }
  });
  EXPECT_EQ(message, SysText(u8"数字错误"));
  // A keyword that was found does not fall back to literal text when its tool fails.
  EXPECT_TRUE(Strings().empty());
}

}  // namespace
