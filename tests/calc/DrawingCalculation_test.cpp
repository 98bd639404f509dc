// The drawing-bound calculation in the real host: variables bound to selected columns of
// texts, the row number, the messages that end a run, every row evaluated before anything
// is written, and the three output modes.
#include "calc/DrawingCalculation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SystemText.h"
#include "expr/ExpressionExcept.h"
#include "host/DocData.h"
#include "tests/support/CalcFixture.h"

namespace {

using enum OutputMode;

// Columns of texts, one at each x, two units apart downwards from y = 0; each column's
// window selection is Column(x).
std::string Column(double x, int rows = 8) { return Window(x - 0.5, -2.0 * rows, x + 6, 1.5); }

// With its default of eight rows, Column(x) covers y from -16 to 1.5. It spans x - 0.5 to x + 6,
// so the columns at 0 and 10 never fall into each other's window.
class DrawingCalculationTest : public CalcFixture {
 protected:
  // Text k lies at y = -2k and is appended in that order, so here the drawing order is also the
  // order from top to bottom.
  std::vector<AcDbObjectId> AddColumn(double x, const std::vector<std::wstring>& values) {
    std::vector<AcDbObjectId> ids;
    for (std::size_t k = 0; k < values.size(); ++k) {
      ids.push_back(AddText(x, -2.0 * static_cast<double>(k), values[k].c_str()));
    }
    return ids;
  }

  // Writes into the record of the current drawing, so it has to follow NewDrawing and the reset of
  // that record, which would discard the settings.
  void Settings(OutputMode outputMode, int decimals, ArrangeMode arrangeMode = ArrangeMode::kAuto) {
    CurrentDocData().SetOutputMode(outputMode);
    CurrentDocData().m_decimalPlaces = decimals;
    CurrentDocData().SetArrangeMode(arrangeMode);
  }

  // Runs the line; an engine error is caught and its message kept in m_error.
  std::string Calculate(const std::string& line, const std::string& input) {
    m_error.clear();
    return Run(
        [&] {
          // Caught inside the command body, so that the command itself still ends normally and the
          // status check in Run holds.
          try {
            RunDrawingCalculation(line);
          } catch (const ExpressionExcept& e) {
            m_error = e.Message();
            // Tests read an empty m_error as "no error", so an error without a message needs a
            // text of its own.
            if (m_error.empty()) m_error = "<empty message>";
          }
        },
        input);
  }

  std::string m_error;
};

// The results replace the texts of the variable used last. "=a+b" keeps column a and writes 11,
// 22, 33 over b, while "=b-a" uses a last and writes 10 - 1 = 9 and 20 - 2 = 18 over a. The row
// number i starts at 0, so 10, 20, 30 become 10, 21, 32. ans is the previous row's result, 0 at
// first: 1, then 1 + 2 = 3, then 3 + 3 = 6. The decimal setting shapes numbers only; "2&12" stays
// as it is.
TEST_F(DrawingCalculationTest, RowsPairTheOrderedTextsOfEveryVariable) {
  struct Case {
    const char* line;
    OutputMode outputMode;
    int decimals;
    std::vector<std::wstring> a;
    std::vector<std::wstring> b;      // at x = 10; empty: no column b
    std::vector<std::wstring> after;  // every text of the drawing, in drawing order
  } cases[] = {
      {"=a+b",
       kAuto,
       1,
       {L"1", L"2", L"3"},
       {L"10", L"20", L"30"},
       {L"1", L"2", L"3", L"11.0", L"22.0", L"33.0"}},
      {"=a*2", kAuto, 2, {L"1", L"2.5", L"-3"}, {}, {L"2.00", L"5.00", L"-6.00"}},
      {"=ans+a", kAuto, 0, {L"1", L"2", L"3"}, {}, {L"1", L"3", L"6"}},
      {"=a+i", kAuto, 0, {L"10", L"20", L"30"}, {}, {L"10", L"21", L"32"}},
      {"=b-a", kAuto, 0, {L"1", L"2"}, {L"10", L"20"}, {L"9", L"18", L"10", L"20"}},
      {"=substitute(a,\"^\",\"&\")", kAuto, 1, {L"2^12", L"^"}, {}, {L"2&12", L"&"}},
      {"=a&\"m\"", kAuto, 1, {L"3", L"x"}, {}, {L"3m", L"xm"}},
      // Results around the 15 bytes a compact slot holds, written over shorter texts.
      {"=a&\"abcdefghijklmn\"",
       kAuto,
       0,
       {L"1", L"22", L"333"},
       {},
       {L"1abcdefghijklmn", L"22abcdefghijklmn", L"333abcdefghijklmn"}},
      // A result that is the text's own content leaves its string, which the code page
      // cannot hold, as it was.
      {"=a",
       kAuto,
       0,
       {L"\u00d812@200", L"5m\u00b2", L"7"},
       {},
       {L"\u00d812@200", L"5m\u00b2", L"7"}},
      {"=a&b", kAuto, 0, {L"x", L"y"}, {L"\u00d8", L"\u00d8"}, {L"x", L"y", L"x?", L"y?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new drawing and a blank record for every case, so no text or setting of the case before
    // can affect it.
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    Settings(c.outputMode, c.decimals);
    AddColumn(0, c.a);
    std::string input = Column(0);
    if (!c.b.empty()) {
      AddColumn(10, c.b);
      input += Column(10);
    }
    // Variables in the order of first use: b before a in "=b-a".
    if (std::string(c.line) == "=b-a") input = Column(10) + Column(0);
    const std::string transcript = Calculate(c.line, input);
    EXPECT_EQ(m_error, "");
    EXPECT_EQ(Strings(), c.after) << transcript;
  }
}

TEST_F(DrawingCalculationTest, PromptsFollowFirstUseAndNeverAskForTheRowNumber) {
  struct Case {
    const char* line;
    std::vector<std::u8string> asked;
  } cases[] = {
      {"=b+a*c+a", {u8"请选择变量b的值：", u8"请选择变量a的值：", u8"请选择变量c的值："}},
      {"=i*a+i", {u8"请选择变量a的值："}},
      {"=I+1", {u8"请选择变量I的值："}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    Settings(kAuto, 0);
    AddColumn(0, {L"1", L"2"});
    std::string input;
    // Every variable gets the same column, since this test is about the prompts and not the
    // results.
    for (std::size_t n = 0; n < c.asked.size(); ++n) input += Column(0);
    const std::string transcript = Calculate(c.line, input);
    EXPECT_EQ(m_error, "");
    std::size_t at = 0;
    for (const std::u8string& prompt : c.asked) {
      const std::size_t found = transcript.find(Utf8(prompt), at);
      EXPECT_NE(found, std::string::npos) << Utf8(prompt) << " not asked in order:\n" << transcript;
      // The next search starts here, so a prompt that came earlier than its predecessor is not
      // found.
      if (found != std::string::npos) at = found;
    }
    // Counts the beginning shared by all these prompts, which rules out an extra question for a
    // variable not listed.
    EXPECT_EQ(CountOf(transcript, Utf8(u8"请选择变量")), static_cast<int>(c.asked.size()))
        << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"变量i")), 0) << transcript;
  }
}

// Covers an empty selection, a cancelled one and one of another length. Column(10, 1) reaches down
// only to y = -2, so the text at y = -4 stays out and the lengths differ. The message names b
// whether its selection is the shorter or, as in the last row, the longer one. Where points or a
// further selection follow in the input, they would let a run that wrongly continued go on to
// write.
TEST_F(DrawingCalculationTest, FailedOrMismatchedSelectionsEndTheRunWritingNothing) {
  // Far from every text of the test, so this window selects nothing.
  const std::string nothing = Window(100, 100, 101, 101);
  struct Case {
    const char* line;
    OutputMode outputMode;
    std::string input;
    std::u8string message;
  } cases[] = {
      {"=a*2", kAuto, nothing, u8"为变量a赋值失败。\n"},
      {"=a*2", kAuto, "*cancel*\n", u8"为变量a赋值失败。\n"},
      {"=a+b", kAuto, Column(0) + nothing, u8"为变量b赋值失败。\n"},
      {"=a+b", kAuto, Column(0) + Column(10, 1), u8"变量b长度不匹配。\n"},
      {"=a+b", kNew, Column(0) + Column(10, 1) + "0,0\n5,5\n", u8"变量b长度不匹配。\n"},
      {"=a+b", kModify, Column(10, 1) + Column(0) + Column(0), u8"变量b长度不匹配。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + testing::PrintToString(c.input));
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    Settings(c.outputMode, 1);
    AddColumn(0, {L"1", L"2", L"3"});
    AddColumn(10, {L"4", L"5", L"6"});
    const std::vector<std::wstring> before = Strings();
    const std::string transcript = Calculate(c.line, c.input);
    EXPECT_EQ(m_error, "");
    EXPECT_EQ(CountOf(transcript, Utf8(c.message)), 1) << transcript;
    EXPECT_EQ(Strings(), before);
  }
}

// Several cases fail only in their last row, after good results for the earlier ones. In
// "=1/(a-2)" the values 1 and 3 give -1 and 1 before 2 divides by zero, and still nothing may have
// been written.
TEST_F(DrawingCalculationTest, AnEngineErrorInAnyRowLeavesTheDrawingUntouched) {
  struct Case {
    const char* line;
    OutputMode outputMode;
    std::vector<std::wstring> a;
    std::u8string message;
  } cases[] = {
      {"=a*2", kAuto, {L"1", L"x", L"3"}, u8"数字错误"},
      {"=a*2", kAuto, {L"1", L"2", L"abc"}, u8"数字错误"},
      {"=a*2", kNew, {L"1", L"x"}, u8"数字错误"},
      {"=1/(a-2)", kAuto, {L"1", L"3", L"2"}, u8"除零异常"},
      {"=a+(", kAuto, {L"1"}, u8"括号不匹配"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    Settings(c.outputMode, 1);
    AddColumn(0, c.a);
    const std::vector<std::wstring> before = Strings();
    // The two points are there for the new-text mode; the other cases have no use for them.
    Calculate(c.line, Column(0) + "0,0\n9,9\n");
    EXPECT_EQ(m_error, SysText(c.message));
    EXPECT_EQ(Strings(), before);
  }
}

TEST_F(DrawingCalculationTest, TextsThatCannotBeWrittenAreSkippedSilently) {
  Settings(kAuto, 0);
  const std::vector<AcDbObjectId> a = AddColumn(0, {L"1", L"2", L"3"});
  PutOnLockedLayer(a[1]);
  const std::string transcript = Calculate("=a*2", Column(0));
  EXPECT_EQ(m_error, "");
  // The middle "2" is the original text on the locked layer; a write would have made it 4. The
  // rows around it are still written, 1 * 2 = 2 and 3 * 2 = 6.
  EXPECT_EQ(Strings(), (std::vector<std::wstring>{L"2", L"2", L"6"}));
  // Only the prompt and the selection's own lines.
  EXPECT_EQ(CountOf(transcript, Utf8(u8"失败")), 0) << transcript;
}

// The calculation pairs by position, not by drawing order. The row is read left to right as 1, 2,
// 3 and the column top down as 100, 200, 300, so the sums are 101, 202 and 303. They replace the
// column's texts, and the lowest of these was drawn first, so the list ends in 303, 202, 101.
TEST_F(DrawingCalculationTest, EachSelectionIsOrderedOnItsOwn) {
  Settings(kAuto, 0);
  // a along a row, left to right but drawn right to left; b down a column, drawn upwards.
  AddText(20, 10, L"3");
  AddText(10, 10, L"2");
  AddText(0, 10, L"1");
  AddText(40, -4, L"300");
  AddText(40, -2, L"200");
  AddText(40, 0, L"100");
  const std::string input = Window(-1, 9, 25, 12) + Window(39, -5, 45, 1);
  Calculate("=a+b", input);
  EXPECT_EQ(m_error, "");
  EXPECT_EQ(Strings(), (std::vector<std::wstring>{L"3", L"2", L"1", L"303", L"202", L"101"}));
}

// The row number takes part as well: 10 + 1 + 0 = 11, 20 + 2 + 1 = 23 and 30 + 3 + 2 = 35.
TEST_F(DrawingCalculationTest, NewTextsCopyTheLastVariablesTexts) {
  Settings(kNew, 0);
  AddColumn(0, {L"10", L"20", L"30"});
  AddColumn(10, {L"1", L"2", L"3"});
  Calculate("=a+b+i", Column(0) + Column(10) + "10,0\n60,1\n");
  EXPECT_EQ(m_error, "");
  const std::vector<SeenText> texts = Texts();
  // Three texts in each column plus three new ones, which come last in drawing order and so start
  // at index 6.
  ASSERT_EQ(texts.size(), 9u);
  const std::vector<std::wstring> results = {L"11", L"23", L"35"};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(texts[6 + k].text, results[k]);
    // The typed points differ by (50, 1), which takes text k of column b from (10, -2k) to (60, 1
    // - 2k).
    EXPECT_EQ(texts[6 + k].position, AcGePoint3d(60, 1 - 2.0 * static_cast<double>(k), 0));
  }
}

// New-text mode evaluates once with i = 0 and adds one text. The other modes evaluate once per
// selected text, from the top down. The texts are drawn from the bottom up, with "d" on top, so
// "=i" gives 0 to "d" and the list reads 3, 2, 1, 0. In "=1/(2-i)" the top two texts get 0.5 and
// 1.0 before i = 2 divides by zero. Unlike a run with variables, this one writes as it goes.
TEST_F(DrawingCalculationTest, WithoutVariablesOneValueOrOneEvaluationPerText) {
  struct Case {
    const char* line;
    OutputMode outputMode;
    std::string input;
    std::vector<std::wstring> after;
    std::u8string error;
  } cases[] = {
      {"=1+2", kNew, "5,5\n", {L"a", L"b", L"c", L"d", L"3.0"}, u8""},
      {"=i+0.5", kNew, "5,5\n", {L"a", L"b", L"c", L"d", L"0.5"}, u8""},
      {"=i", kModify, Column(0), {L"3.0", L"2.0", L"1.0", L"0.0"}, u8""},
      {"=7", kAuto, Column(0), {L"7.0", L"7.0", L"7.0", L"7.0"}, u8""},
      {"=7", kModify, Window(100, 100, 101, 101), {L"a", L"b", L"c", L"d"}, u8""},
      // The texts written before the failing one stay written.
      {"=1/(2-i)", kModify, Column(0), {L"a", L"b", L"1.0", L"0.5"}, u8"除零异常"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    Settings(c.outputMode, 1);
    // Drawn bottom up, so that the top-down order is not the drawing order.
    for (int k = 3; k >= 0; --k)
      AddText(0, -2.0 * k, std::wstring(1, static_cast<wchar_t>(L'a' + 3 - k)).c_str());
    const std::string transcript = Calculate(c.line, c.input);
    EXPECT_EQ(m_error, c.error.empty() ? std::string() : SysText(c.error));
    EXPECT_EQ(Strings(), c.after) << transcript;
    const bool asksForTargets = c.outputMode != kNew;
    // The question is expected even when the answer selects nothing, as in the case with the far
    // window.
    EXPECT_EQ(CountOf(transcript, Utf8(u8"选择要修改的文本集合:")), asksForTargets ? 1 : 0);
  }
}

// The point in the input would serve a run that went on to place a text, so an empty drawing shows
// that none did.
TEST_F(DrawingCalculationTest, AnEmptyLineDoesNothing) {
  const std::string transcript = Calculate("", "0,0\n");
  EXPECT_EQ(m_error, "");
  EXPECT_TRUE(Strings().empty());
  EXPECT_EQ(transcript.find(Utf8(u8"选择")), std::string::npos) << transcript;
}

}  // namespace
