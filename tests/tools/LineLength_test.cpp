// Line lengths written into texts, typed into the palette of the loaded module and run as
// its host command.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/ToolFixture.h"

namespace {

// Lines stand above y = -5, texts below it, so that one window takes each group.
const std::string kLines = Window(-5, -4, 200, 2000);
// Reaches down to y = -60, which takes in the text rows used here at -20 and -30 but no line, as
// no line goes below y = 0.
const std::string kTexts = Window(-5, -60, 200, -6);

struct Line {
  AcGePoint3d start;
  AcGePoint3d end;
};
struct Target {
  double x;
  double y;
  // Set for a text on a locked layer: it counts as selected but keeps its old string.
  bool locked;
  bool erased;
  const wchar_t* after;  // unchecked for an erased text
};

class LineLengthTest : public ToolFixture {};

// Lengths and texts are each put in the arrangement order and then paired by position. With
// lengths 10, 20, 30 in X order and two texts, the text at x = 0 gets 10, the one at x = 10 gets
// 20, and 30 is dropped; one length with three texts is repeated.
TEST_F(LineLengthTest, LengthsGoIntoTheTextsInArrangementOrderAndCycle) {
  struct Case {
    const char* name;
    const wchar_t* entry;
    ToolSettings settings;
    std::vector<Line> lines;
    std::vector<Target> texts;
    std::string input;
    // Expected when the number of selected lines differs from that of selected texts. With two
    // lines and three texts, one erased and one locked, the selection holds two texts and no note
    // appears.
    bool note;
  } cases[] = {
      {"one line, three texts: the length again for each",
       L"gll",
       {IDC_OUT_NEW, IDC_ARR_X, 0},
       {{{0, 0, 0}, {0, 1500, 0}}},
       {{0, -20, false, false, L"1500"},
        {10, -20, false, false, L"1500"},
        {20, -20, false, false, L"1500"}},
       kLines + kTexts,
       true},
      {"three lines, two texts: the first two lengths in X order",
       L"gll",
       {IDC_OUT_MODIFY, IDC_ARR_X, 0},
       {{{20, 0, 0}, {20, 30, 0}}, {{0, 0, 0}, {0, 10, 0}}, {{10, 0, 0}, {10, 20, 0}}},
       {{10, -20, false, false, L"20"}, {0, -20, false, false, L"10"}},
       kLines + kTexts,
       true},
      // Ordered by Y from the top: the short line (midpoint y 5) first; auto, the mode a
      // new drawing starts with, would take the lines by X. The 3-4-12 line measures in
      // three dimensions.
      {"the command with the drawing's own order and decimals",
       L"qix_getlinelen",
       {IDC_OUT_AUTO, IDC_ARR_Y, 2},
       {{{0, 0, 0}, {3, 4, 12}}, {{100, 5, 0}, {100 + 1.0 / 3.0, 5, 0}}},
       {{0, -30, false, false, L"13.00"}, {0, -20, false, false, L"0.33"}},
       kLines + kTexts,
       false},
      {"an erased text is not selected, a locked one not written",
       L"gll",
       {IDC_OUT_MODIFY, IDC_ARR_X, 1},
       {{{0, 0, 0}, {0, 2.25, 0}}, {{5, 0, 0}, {5, 4, 0}}},
       {{0, -20, false, false, L"2.3"},
        {10, -20, false, true, nullptr},
        {20, -20, true, false, L"t"}},
       kLines + kTexts,
       false},
      {"no texts: the note and nothing written",
       L"gll",
       {IDC_OUT_MODIFY, IDC_ARR_X, 0},
       {{{0, 0, 0}, {0, 7, 0}}},
       {{0, -20, false, false, L"t"}},
       kLines + Window(300, 300, 301, 301),
       true},
      {"a cancelled text selection counts as none",
       L"gll",
       {IDC_OUT_MODIFY, IDC_ARR_X, 0},
       {{{0, 0, 0}, {0, 7, 0}}},
       {{0, -20, false, false, L"t"}},
       kLines + "*cancel*\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_documents.NewDrawing();
    Configure(c.settings);
    for (const Line& line : c.lines) AddLine(line.start, line.end);
    std::vector<AcDbObjectId> texts;
    for (const Target& t : c.texts) {
      // Starting from t lets an unchanged text be told from one that was written.
      texts.push_back(AddText(t.x, t.y, L"t"));
      if (t.locked) PutOnLockedLayer(texts.back());
      if (t.erased) Erase(texts.back());
    }
    // The entry is the palette keyword or the host command, and both are held to the same prompts.
    const std::string transcript = Start(c.entry, c.input);
    for (std::size_t k = 0; k < texts.size(); ++k) {
      // The expected string of an erased text is null and must not reach the comparison.
      if (!c.texts[k].erased) {
        EXPECT_EQ(StringOf(texts[k]), c.texts[k].after) << k << transcript;
      }
    }
    EXPECT_EQ(CountOf(transcript, Utf8(u8"注意：两者个数不相等。")), c.note ? 1 : 0) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用获取直线长命令。请选择一组直线：")), 1)
        << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n选择要存储直线长度的文本：")), 1) << transcript;
  }
}

TEST_F(LineLengthTest, NoLinesEndTheToolBeforeTheTexts) {
  for (const std::string& input : {Window(300, 300, 301, 301), std::string("*cancel*\n")}) {
    SCOPED_TRACE(input);
    m_documents.NewDrawing();
    Configure({IDC_OUT_MODIFY, IDC_ARR_X, 0});
    AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 7, 0));
    const AcDbObjectId text = AddText(0, -20, L"t");
    // The text window follows although the tool should have ended: a tool that went on would find
    // the text there and overwrite it, which the checks below would show.
    const std::string transcript = Keyword(L"gll", input + kTexts);
    EXPECT_EQ(StringOf(text), L"t") << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"选择要存储直线长度的文本")), 0) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"注意")), 0) << transcript;
  }
}

}  // namespace
