// The result writers in the real host: the modify mode's cycle and note, one value into
// every selected text, auto over the source texts.
#include "calc/ResultWriters.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/Selection.h"
#include "host/DocData.h"
#include "tests/support/CalcFixture.h"

namespace {

using enum OutputMode;

const std::u8string kNote = u8"注意：选择的要修改的文本个数是与计算结果的数量不匹配的。\n";

class ResultWritersTest : public CalcFixture {
 protected:
  // Targets t0..t4 along a row, drawn right to left, so that the left-to-right order is
  // not the drawing order.
  void SetUp() override {
    for (int k = 4; k >= 0; --k) AddText(10.0 * k, 0, (L"t" + std::to_wstring(k)).c_str());
  }
  // A window around targets t0 to t(count - 1).
  static std::string Targets(int count) { return Window(-1, -1, 10.0 * (count - 1) + 3, 2); }
};

TEST_F(ResultWritersTest, ModifyCyclesTheResultsOverTheTargetsInArrangementOrder) {
  struct Case {
    std::vector<std::string> results;
    int targets;
    std::vector<std::wstring> after;  // drawing order: t4 first
    bool noted;
  } cases[] = {
      {{"1", "2", "3"}, 3, {L"t4", L"t3", L"3", L"2", L"1"}, false},
      {{"1", "2", "3"}, 2, {L"t4", L"t3", L"t2", L"2", L"1"}, true},
      {{"1", "2"}, 5, {L"1", L"2", L"1", L"2", L"1"}, true},
      {{"1", "2"}, 0, {L"t4", L"t3", L"t2", L"t1", L"t0"}, true},
      {{}, 2, {L"t4", L"t3", L"t2", L"t1", L"t0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.results) + " into " + std::to_string(c.targets));
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    CurrentDocData().SetOutputMode(kModify);
    SetUp();
    const std::string input = c.targets > 0 ? Targets(c.targets) : Window(100, 100, 101, 101);
    const std::string transcript = Run(
        [&] {
          CDTextArray sources;
          OutputResults(c.results, sources);
        },
        input);
    EXPECT_EQ(Strings(), c.after) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(kNote)), c.noted ? 1 : 0) << transcript;
    // Modify asks with the host's selection prompt alone.
    EXPECT_EQ(CountOf(transcript, Utf8(u8"选择要修改的文本集合:")), 0) << transcript;
  }
}

TEST_F(ResultWritersTest, AutoReplacesEachSourceByItsOwnResult) {
  CurrentDocData().SetOutputMode(kAuto);
  const std::string transcript = Run(
      [] {
        CDTextArray sources = SelectTexts();
        // In selection order, which is the drawing order: t1 before t0.
        OutputResults({"x", "y"}, sources);
      },
      Targets(2));
  EXPECT_EQ(Strings(), (std::vector<std::wstring>{L"t4", L"t3", L"t2", L"x", L"y"})) << transcript;
}

TEST_F(ResultWritersTest, OneValueGoesIntoEverySelectedText) {
  for (const OutputMode mode : {kModify, kAuto}) {
    SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)));
    m_documents.NewDrawing();
    CurrentDocData() = CDocData();
    CurrentDocData().SetOutputMode(mode);
    SetUp();
    const std::string transcript = Run([] { OutputValue("=5"); }, Targets(4));
    EXPECT_EQ(Strings(), (std::vector<std::wstring>{L"t4", L"=5", L"=5", L"=5", L"=5"}))
        << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"选择要修改的文本集合:")), 1) << transcript;
    // An empty selection writes and prints nothing more.
    const std::string empty = Run([] { OutputValue("z"); }, "*cancel*\n");
    EXPECT_EQ(Strings(), (std::vector<std::wstring>{L"t4", L"=5", L"=5", L"=5", L"=5"})) << empty;
  }
}

}  // namespace
