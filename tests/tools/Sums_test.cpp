// Sum and classified sum, typed into the palette of the loaded module.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/ToolFixture.h"

namespace {

// Fills columns of texts, types a keyword with scripted windows and points, and compares the
// strings left in the drawing and the messages printed. The plain sum goes from one selected
// column into a target or a new text. The classified sum pairs an index and a data column row by
// row, adds the data of equal index texts and writes index and sum as one text or two. Windows
// have to be typed in the order the tool asks for them, and new texts are looked for at the end of
// the drawing's list.
class SumsTest : public ToolFixture {
 protected:
  // A column of texts at x, top row at y = 0 and each next 2 lower.
  std::vector<AcDbObjectId> Column(double x, const std::vector<const wchar_t*>& texts) {
    std::vector<AcDbObjectId> ids;
    for (std::size_t row = 0; row < texts.size(); ++row)
      ids.push_back(AddText(x, -2.0 * row, texts[row]));
    return ids;
  }
  std::vector<std::wstring> StringsOf(const std::vector<AcDbObjectId>& ids) {
    std::vector<std::wstring> strings;
    for (const AcDbObjectId& id : ids) strings.push_back(StringOf(id));
    return strings;
  }
};

// The window around the column at x with `rows` texts.
std::string ColumnWindow(double x, std::size_t rows) {
  // Fits rows 2 apart and columns 10 apart: for two rows the window ends at y = -4, below the last
  // text at -2, and x + 8 stays short of the next column.
  return Window(x - 0.5, -2.0 * rows, x + 8, 1.5);
}

const std::string kNothing = Window(500, 500, 501, 501);

// A text that yields no number is printed with the error and left out, and the sum goes on: 1.5, 2
// and abc give 3.50. Other characters are dropped first, so L=1,250 and %%13225 count as 1250 and
// 25 and give 1275.00.
TEST_F(SumsTest, SumAddsTheReadableTextsAndWritesByTheOutputMode) {
  const struct {
    const char* what;
    int output;
    std::vector<const wchar_t*> texts;
    std::string input;
    std::wstring target;  // the target text afterwards ("" for mode new)
    std::wstring placed;  // the new text of mode new
    int errors;           // texts printed with the number error
  } cases[] = {
      {"modify",
       IDC_OUT_MODIFY,
       {L"1.5", L"2", L"abc"},
       ColumnWindow(0, 3) + ColumnWindow(20, 1),
       L"3.50",
       L"",
       1},
      {"auto writes like modify",
       IDC_OUT_AUTO,
       {L"L=1,250", L"%%13225"},
       ColumnWindow(0, 2) + ColumnWindow(20, 1),
       L"1275.00",
       L"",
       0},
      {"new", IDC_OUT_NEW, {L"0.125", L"0.12"}, ColumnWindow(0, 2) + "40,40\n", L"t", L"0.25", 0},
      {"no target selected", IDC_OUT_MODIFY, {L"4"}, ColumnWindow(0, 1) + kNothing, L"t", L"", 0},
      {"no text selected", IDC_OUT_MODIFY, {L"4"}, kNothing + ColumnWindow(20, 1), L"t", L"", 0},
      {"cancelled", IDC_OUT_MODIFY, {L"4"}, "*cancel*\n" + ColumnWindow(20, 1), L"t", L"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_documents.NewDrawing();
    Configure({c.output, IDC_ARR_AUTO, 2});
    Column(0, c.texts);
    const AcDbObjectId target = AddText(20, 0, L"t");
    const std::string transcript = Keyword(L"sum", c.input);
    EXPECT_EQ(StringOf(target), c.target) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"数字错误")), c.errors) << transcript;
    if (c.errors > 0) {
      EXPECT_EQ(CountOf(transcript, Utf8(u8"abc数字错误")), 1) << transcript;
    }
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用求和命令。请选择一组文本:")), 1) << transcript;
    // True when the input opens with the window around the column at x = 0, whose left edge is
    // -0.5. The empty window starts at 500 and a cancel with an asterisk, so both count as no
    // selection.
    const bool selected = c.input.rfind("w\n-0.5", 0) == 0;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"选择要修改的文本集合:")),
              selected && c.output != IDC_OUT_NEW ? 1 : 0)
        << transcript;
    const std::vector<std::wstring> strings = Strings();
    // The source texts, the one target and, in mode new, the placed sum; a larger number would
    // mean a stray text.
    EXPECT_EQ(strings.size(), c.texts.size() + 1 + (c.placed.empty() ? 0 : 1));
    if (!c.placed.empty()) {
      EXPECT_EQ(strings.back(), c.placed);
    }
  }
}

// Index &12, &10, &12, ^8 with data 5, 7, 3, 2 (the Part's example) and a few more rows.
TEST_F(SumsTest, ClassifiedSumGroupsByTheWholeIndexText) {
  const struct {
    const char* what;
    std::vector<const wchar_t*> indexes;
    std::vector<const wchar_t*> data;
    // The number of groups decides what fits: &12, &10 and ^8 make three, so 3 targets take whole
    // lines, 6 take index and sum apart, and 4 stay unwritten with a message.
    std::size_t targets;
    // Listed in output order: classes first, then higher index texts first inside a class.
    // Descending byte order puts the a with a trailing blank before a, and a before A; the two
    // rows of a add 1 and 8 to 9.
    std::vector<std::wstring> written;  // the targets afterwards
    int errors;
  } cases[] = {
      {"one line per group, by class and descending index",
       {L"&12", L"&10", L"&12", L"^8"},
       {L"5", L"7", L"3", L"2"},
       3,
       {L"&12:8", L"&10:7", L"^8:2"},
       0},
      {"index and sum in two columns",
       {L"&12", L"&10", L"&12", L"^8"},
       {L"5", L"7", L"3", L"2"},
       6,
       {L"&12:", L"8", L"&10:", L"7", L"^8:", L"2"},
       0},
      {"a count that fits neither writes nothing",
       {L"&12", L"&10", L"&12", L"^8"},
       {L"5", L"7", L"3", L"2"},
       4,
       {L"t", L"t", L"t", L"t"},
       0},
      {"the classes $, &, ^ come before the rest",
       {L"b", L"^1", L"$9", L"a", L"&3"},
       {L"1", L"2", L"3", L"4", L"5"},
       5,
       {L"$9:3", L"&3:5", L"^1:2", L"b:1", L"a:4"},
       0},
      {"case and a trailing blank make groups of their own",
       {L"a", L"A", L"a ", L"a"},
       {L"1", L"2", L"4", L"8"},
       3,
       {L"a :4", L"a:9", L"A:2"},
       0},
      {"data reduced to its number characters, unreadable data left out",
       {L"k", L"k", L"k"},
       {L"L=1,250", L"x", L"%%13225"},
       1,
       {L"k:1275"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_documents.NewDrawing();
    Configure({IDC_OUT_MODIFY, IDC_ARR_AUTO, 0});
    Column(0, c.indexes);
    Column(10, c.data);
    std::vector<const wchar_t*> blanks(c.targets, L"t");
    const std::vector<AcDbObjectId> targets = Column(20, blanks);
    const std::string transcript =
        Keyword(L"ssum", ColumnWindow(0, c.indexes.size()) + ColumnWindow(10, c.data.size()) +
                             ColumnWindow(20, c.targets));
    EXPECT_EQ(StringsOf(targets), c.written) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"数字错误")), c.errors) << transcript;
    // Picks out the one row whose targets fit neither layout. A new row with four targets and a
    // name starting with a would match too.
    EXPECT_EQ(CountOf(transcript, Utf8(u8"要修改的文本个数不匹配。")),
              c.what[0] == 'a' && c.targets == 4 ? 1 : 0)
        << transcript;
  }
}

TEST_F(SumsTest, ClassifiedSumEndsOnAnEmptyIndexOrAMismatchedDataGroup) {
  const struct {
    const char* what;
    // Holds the selections up to the failing one. The data window from y = -0.5 to 1.5 takes the
    // first of two rows, so two indexes meet one data text.
    std::string input;
    std::u8string message;
  } cases[] = {
      {"no index text", kNothing, u8"索引组不能为空。"},
      {"index selection cancelled", "*cancel*\n", u8"索引组不能为空。"},
      {"fewer data texts", ColumnWindow(0, 2) + Window(9.5, -0.5, 18, 1.5),
       u8"索引与数据个数不匹配。"},
      {"data selection cancelled", ColumnWindow(0, 2) + "*cancel*\n", u8"索引与数据个数不匹配。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_documents.NewDrawing();
    Configure({IDC_OUT_MODIFY, IDC_ARR_AUTO, 0});
    Column(0, {L"a", L"b"});
    Column(10, {L"1", L"2"});
    Column(20, {L"t", L"t"});
    // A target window follows in each case, so a tool that failed to stop would still have texts
    // to select.
    const std::string transcript = Keyword(L"ssum", c.input + ColumnWindow(20, 2));
    EXPECT_EQ(CountOf(transcript, Utf8(c.message)), 1) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"选择要修改的文本集合:")), 0) << transcript;
    EXPECT_EQ(Strings(), (std::vector<std::wstring>{L"a", L"b", L"1", L"2", L"t", L"t"}));
  }
}

// New texts: line k (by class, descending index) takes reference text k (ascending index,
// the data text of the group's first row) as its template.
TEST_F(SumsTest, ClassifiedSumPlacesLineKFromReferenceTextK) {
  Configure({IDC_OUT_NEW, IDC_ARR_AUTO, 0});
  Column(0, {L"&12", L"&10", L"&12", L"^8"});
  Column(10, {L"5", L"7", L"3", L"2"});
  // The two points give a shift of 100 in x: reference texts from the data column at x = 10 lead
  // to lines at x = 110.
  const std::string transcript =
      Keyword(L"ssum", ColumnWindow(0, 4) + ColumnWindow(10, 4) + "0,0\n100,0\n");
  const auto texts = Texts();
  // Eight source texts plus three lines, so the new ones start at offset 8.
  ASSERT_EQ(texts.size(), 11u) << transcript;
  // References by ascending index: &10 (row 1, y -2), &12 (row 0, y 0), ^8 (row 3, y -6).
  const std::vector<std::pair<std::wstring, AcGePoint3d>> placed(texts.begin() + 8, texts.end());
  // References and lines run in opposite order inside a class, so &12:8 stands at y = -2, the row
  // of &10, and &10:7 at y = 0, the row of &12. Both orders put ^8 third.
  const std::vector<std::pair<std::wstring, AcGePoint3d>> expected = {
      {L"&12:8", AcGePoint3d(110, -2, 0)},
      {L"&10:7", AcGePoint3d(110, 0, 0)},
      {L"^8:2", AcGePoint3d(110, -6, 0)}};
  ASSERT_EQ(placed.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(placed[k].first, expected[k].first);
    EXPECT_NEAR(placed[k].second.x, expected[k].second.x, 1e-9);
    EXPECT_NEAR(placed[k].second.y, expected[k].second.y, 1e-9);
  }
}

}  // namespace
