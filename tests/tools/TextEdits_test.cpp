// Aligning, swapping and reducing texts to their numbers, typed into the palette of the
// loaded module and run as its host command.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/ToolFixture.h"

namespace {

// Reaches past every text placed by the tests that use it, whose coordinates lie between 0 and 20,
// so a case leaves a text out of the selection only by cancelling.
const std::string kAll = Window(-20, -20, 60, 60);

class TextEditsTest : public ToolFixture {};

TEST_F(TextEditsTest, AlignmentGivesTheFirstTextsCoordinateAcrossTheOrder) {
  // One text as it is placed and where it must end up. By Y the x values change and each y is
  // kept; by X it is the reverse: in "a row by X" the leftmost text, at (0, 3), hands its y of 3
  // to the texts at x 10 and 20.
  struct Member {
    double x;
    double y;
    bool locked;
    double xAfter;
    double yAfter;
  };
  struct Case {
    const char* name;
    // The prefix qix_ makes Start run a host command; anything else is typed into the palette as a
    // keyword.
    const wchar_t* entry;
    int arrange;
    std::vector<Member> texts;  // drawing order
    std::string input;
  } cases[] = {
      // By Y the text at y 20 comes first: every x becomes 10.
      {"a column by Y",
       L"al",
       IDC_ARR_Y,
       {{12, 10, false, 10, 10}, {10, 20, false, 10, 20}, {15, 0, false, 10, 0}},
       kAll},
      {"a row by X",
       L"al",
       IDC_ARR_X,
       {{10, 1, false, 10, 3}, {20, 2, false, 20, 3}, {0, 3, false, 0, 3}},
       kAll},
      // Auto: 2 wide, 20 tall, so by Y; the top text's x.
      {"auto on a tall column",
       L"al",
       IDC_ARR_AUTO,
       {{0, 0, false, 1, 0}, {2, 10, false, 1, 10}, {1, 20, false, 1, 20}},
       kAll},
      {"auto on a wide row",
       L"al",
       IDC_ARR_AUTO,
       {{10, 1, false, 10, 0}, {0, 0, false, 0, 0}, {20, 2, false, 20, 0}},
       kAll},
      // By X a tall column takes the y of its leftmost text; auto, a new drawing's mode,
      // would align the x values.
      {"the command with the drawing's own order",
       L"qix_AligLeft",
       IDC_ARR_X,
       {{0, 0, false, 0, 0}, {2, 10, false, 2, 0}, {1, 20, false, 1, 0}},
       kAll},
      {"a locked text stays",
       L"al",
       IDC_ARR_Y,
       {{10, 20, false, 10, 20}, {12, 10, true, 12, 10}, {15, 0, false, 10, 0}},
       kAll},
      {"one text", L"qix_AligLeft", IDC_ARR_Y, {{12, 10, false, 12, 10}}, kAll},
      {"a cancelled selection",
       L"al",
       IDC_ARR_Y,
       {{12, 10, false, 12, 10}, {10, 20, false, 10, 20}},
       "*cancel*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh drawing per case keeps the window from picking up the texts of the case before.
    // Configure has to follow it, because a new drawing starts with the auto arrangement.
    m_documents.NewDrawing();
    Configure({IDC_OUT_NEW, c.arrange, 2});
    std::vector<AcDbObjectId> ids;
    for (const Member& m : c.texts) {
      ids.push_back(AddText(m.x, m.y, L"t"));
      // Only this member is locked, so the case also shows that the tool carries on past it: the
      // text at (12, 10) stays while the one at (15, 0) still takes x 10.
      if (m.locked) PutOnLockedLayer(ids.back());
    }
    const std::string transcript = Start(c.entry, c.input);
    for (std::size_t k = 0; k < ids.size(); ++k) {
      SCOPED_TRACE(k);
      const AcGePoint3d p = TextPoint(ids[k]);
      EXPECT_EQ(p, AcGePoint3d(c.texts[k].xAfter, c.texts[k].yAfter, 0)) << transcript;
    }
    // The prompt comes before the selection, so it is expected once even where nothing moves, as
    // with one text or a cancel.
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用文本对齐命令。请选择一组文本：")), 1)
        << transcript;
  }
}

// Centred texts line up by their alignment points; their insertion points follow.
TEST_F(TextEditsTest, AlignmentMovesJustifiedTextsByTheirAlignmentPoints) {
  Configure({IDC_OUT_NEW, IDC_ARR_Y, 2});
  // The last point is the alignment point, the one read back below with `alignment` true. By Y the
  // text at y 20 leads, so the other goes from x 14 to x 10 and keeps its y of 10.
  const AcDbObjectId top = AddJustifiedText(AcDb::kTextCenter, AcDb::kTextBase,
                                            AcGePoint3d(0, 0, 0), AcGePoint3d(10, 20, 0));
  const AcDbObjectId below = AddJustifiedText(AcDb::kTextCenter, AcDb::kTextBase,
                                              AcGePoint3d(0, 0, 0), AcGePoint3d(14, 10, 0));
  const std::string transcript = Keyword(L"al", kAll);
  EXPECT_EQ(TextPoint(top, true), AcGePoint3d(10, 20, 0)) << transcript;
  EXPECT_EQ(TextPoint(below, true), AcGePoint3d(10, 10, 0)) << transcript;
  EXPECT_NEAR(TextPoint(below).x, TextPoint(top).x, 1e-9) << transcript;
}

// A selection of one or three texts must leave each content as it was.
TEST_F(TextEditsTest, SwapExchangesExactlyTwoContents) {
  struct Case {
    const char* name;
    std::vector<const wchar_t*> texts;
    int runs;
    std::vector<const wchar_t*> after;
    std::string input;
  } cases[] = {
      {"two texts", {L"a", L"长度12"}, 1, {L"长度12", L"a"}, kAll},
      {"twice restores", {L"a", L"长度12"}, 2, {L"a", L"长度12"}, kAll},
      {"three texts", {L"a", L"b", L"c"}, 1, {L"a", L"b", L"c"}, kAll},
      {"one text", {L"a"}, 1, {L"a"}, kAll},
      {"a cancelled selection", {L"a", L"b"}, 1, {L"a", L"b"}, "*cancel*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_documents.NewDrawing();
    std::vector<AcDbObjectId> ids;
    for (std::size_t k = 0; k < c.texts.size(); ++k)
      ids.push_back(AddText(10.0 * k, 0, c.texts[k]));
    std::string transcript;
    // Each run types the keyword again and answers from a new copy of the input. The transcripts
    // are joined, so the prompt count below must equal the number of runs.
    for (int run = 0; run < c.runs; ++run) transcript += Keyword(L"dc", c.input);
    for (std::size_t k = 0; k < ids.size(); ++k)
      EXPECT_EQ(StringOf(ids[k]), c.after[k]) << k << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用交换文本命令。请选择一对文本：")), c.runs)
        << transcript;
  }
}

// A comma is dropped without separating, so "L=1,250mm" gives 1250, while in "a:1,b:2" the second
// colon cuts off all that precedes it. A separator with nothing behind it does not empty the
// result, as "3.5=" shows. A text without any number becomes empty. "%%" takes three digits with
// it when they follow: "%%13225" loses "%%132" and leaves 25, but "%%12" has only two digits and
// keeps both.
TEST_F(TextEditsTest, NumberExtractionKeepsTheNumberAfterTheLastSeparator) {
  struct Case {
    const wchar_t* before;
    const wchar_t* after;
  } cases[] = {
      {L"L=1,250mm", L"1250"},
      {L"-12.5kg", L"-12.5"},
      {L"3.5=", L"3.5"},
      {L"a:1,b:2", L"2"},
      {L"abc", L""},
      // Every byte of the Chinese characters and of the full-width colon is dropped.
      {L"长度：12", L"12"},
      // Control codes are one character each, dropped whole.
      {L"%%13225", L"25"},
      {L"L=%%1323600", L"3600"},
      {L"%%C12", L"12"},
      {L"%%%132", L"132"},
      {L"50%%%", L"50"},
      {L"%%12", L"12"},
  };
  Configure({IDC_OUT_NEW, IDC_ARR_X, 2});
  std::vector<AcDbObjectId> ids;
  // All rows share one drawing and one run, 3 apart in y. The twelve texts end at y 33, and the
  // window below reaches y 36.
  for (std::size_t k = 0; k < std::size(cases); ++k)
    ids.push_back(AddText(0, 3.0 * k, cases[k].before));
  // Lies inside the window, at x 30 of 40, so it is the locked layer and not the selection that
  // has to keep "L=5" from becoming "5".
  const AcDbObjectId locked = AddText(30, 0, L"L=5");
  PutOnLockedLayer(locked);
  const std::string transcript = Keyword(L"gn", Window(-1, -1, 40, 3.0 * std::size(cases)));
  for (std::size_t k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(cases[k].before)));
    EXPECT_EQ(StringOf(ids[k]), cases[k].after) << transcript;
  }
  EXPECT_EQ(StringOf(locked), L"L=5") << transcript;
  EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用提取数字命令。请选择一组文本：")), 1) << transcript;
}

}  // namespace
