// The rebar quantity table, typed into the palette of the loaded module: what it writes,
// the decimal places it leaves behind, and where it stops.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/ToolFixture.h"

namespace {

// A schedule row: diameter, single length, count.
struct Row {
  // The whole text is the group key, so &12 and ^12 stay apart, while the number in it picks the
  // unit weight.
  const wchar_t* diameter;
  // Multiplied by the count and divided by 1000: 3600 and 4 give 14.40.
  const wchar_t* length;
  const wchar_t* count;
};

// Columns at these x, rows from y = 0 down by 2.
constexpr double kDiameterX = 0, kLengthX = 10, kCountX = 20, kTotalLengthX = 30, kWeightX = 40,
                 kTotalsX = 50;

// Row r stands at y = -2r, so for three rows the last is at -4 and the window ends at -6. It stops
// at x + 8 because the next column begins at x + 10 and must not be caught.
std::string ColumnWindow(double x, std::size_t rows) {
  return Window(x - 0.5, -2.0 * rows, x + 8, 1.5);
}
const std::string kNothing = Window(500, 500, 501, 501);

class QuantityTableTest : public ToolFixture {
 protected:
  std::vector<AcDbObjectId> Column(double x, std::size_t rows, const wchar_t* text) {
    std::vector<AcDbObjectId> ids;
    for (std::size_t row = 0; row < rows; ++row) ids.push_back(AddText(x, -2.0 * row, text));
    return ids;
  }
  // The schedule, its three written columns blank, `totals` total targets.
  void Schedule(const std::vector<Row>& rows, std::size_t totals) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      AddText(kDiameterX, -2.0 * r, rows[r].diameter);
      AddText(kLengthX, -2.0 * r, rows[r].length);
      AddText(kCountX, -2.0 * r, rows[r].count);
    }
    // The dash marks a cell as unwritten; a cell that still shows it was not filled by the tool.
    m_totalLengths = Column(kTotalLengthX, rows.size(), L"-");
    m_weights = Column(kWeightX, rows.size(), L"-");
    m_totals = Column(kTotalsX, totals, L"-");
  }
  // The six selections in order, each a window around its column.
  static std::string AllColumns(std::size_t rows, std::size_t totals) {
    // The tool takes its columns in a fixed order, one window for each, so another order here
    // would feed it the wrong column. The totals come last with a row count of their own.
    std::string input;
    for (double x : {kDiameterX, kLengthX, kCountX, kTotalLengthX, kWeightX})
      input += ColumnWindow(x, rows);
    return input + ColumnWindow(kTotalsX, totals);
  }
  std::vector<std::wstring> StringsOf(const std::vector<AcDbObjectId>& ids) {
    std::vector<std::wstring> strings;
    for (const AcDbObjectId& id : ids) strings.push_back(StringOf(id));
    return strings;
  }

  std::vector<AcDbObjectId> m_totalLengths, m_weights, m_totals;
};

TEST_F(QuantityTableTest, FillsLengthsWeightsAndTotalsPerDiameter) {
  const struct {
    const char* what;
    std::vector<Row> rows;
    // As many targets as groups gives one text per group, twice as many splits key and weight, and
    // another number leaves them as they are. Two groups thus accept 2 or 4 targets, not 3.
    std::size_t totals;
    std::vector<std::wstring> lengths, weights, written;
  } cases[] = {
      // 3600 x 4 / 1000 = 14.40; kg(12) = 0.888, 0.888 x 14.40 = 12.7872.
      {"one row", {{L"&12", L"3600", L"4"}}, 1, {L"14.40"}, {L"12.8"}, {L"&12:13"}},
      // &12: 12.8 + 4.3 (0.888 x 4.80 = 4.2624); ^12: 0.888 x 2.00 = 1.776 -> 1.8.
      {"groups by the whole diameter text, in byte order",
       {{L"&12", L"3600", L"4"}, {L"^12", L"1000", L"2"}, {L"&12", L"1200", L"4"}},
       2,
       {L"14.40", L"2.00", L"4.80"},
       {L"12.8", L"1.8", L"4.3"},
       {L"&12:17", L"^12:2"}},
      {"diameter and total in two columns",
       {{L"&12", L"3600", L"4"}, {L"^12", L"1000", L"2"}, {L"&12", L"1200", L"4"}},
       4,
       {L"14.40", L"2.00", L"4.80"},
       {L"12.8", L"1.8", L"4.3"},
       {L"&12:", L"17", L"^12:", L"2"}},
      {"a count that fits neither leaves the totals",
       {{L"&12", L"3600", L"4"}, {L"^12", L"1000", L"2"}},
       3,
       {L"14.40", L"2.00"},
       {L"12.8", L"1.8"},
       {L"-", L"-", L"-"}},
      // Characters around the numbers are dropped: 4根 is 4, L=6,000 is 6000.
      {"numbers read from their characters",
       {{L"%%C25", L"L=6,000", L"4\u6839"}},
       1,
       {L"24.00"},
       {L"92.4"},
       {L"%%C25:92"}},
      // %%132 is the grade, 25 the diameter: kg(25) = 3.85, 3.85 x 12.00 = 46.2.
      {"a steel grade code before the diameter",
       {{L"%%13225", L"6000", L"2"}},
       1,
       {L"12.00"},
       {L"46.2"},
       {L"%%13225:46"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_documents.NewDrawing();
    // Three decimal places match none of the steps, so the 2 of the lengths, the 1 of the weights
    // and the 0 of the totals must come from the tool itself.
    Configure({IDC_OUT_NEW, IDC_ARR_AUTO, 3});
    Schedule(c.rows, c.totals);
    const std::string transcript = Keyword(L"stb", AllColumns(c.rows.size(), c.totals));
    EXPECT_EQ(StringsOf(m_totalLengths), c.lengths) << transcript;
    EXPECT_EQ(StringsOf(m_weights), c.weights) << transcript;
    EXPECT_EQ(StringsOf(m_totals), c.written) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"注意")), 0) << transcript;
    EXPECT_EQ(ShownDecimals(), 0) << "a run that reaches the totals leaves 0 decimal places";
  }
}

TEST_F(QuantityTableTest, EndsWhereACountDiffersOrANumberCannotBeRead) {
  const struct {
    const char* what;
    std::vector<Row> rows;
    std::size_t stopAt;  // the selection (0 to 5) that catches only one text, 6 for none
    bool lengthsWritten, weightsWritten;
    // Shows how far the run came: 3 is the configured value, 2 is set for the lengths and 1 for
    // the weights. A stop at the weight selection still leaves 2, since the counts are compared
    // before the change to 1.
    int decimalsAfter;
    int numberErrors;
  } cases[] = {
      {"no diameter", {{L"&12", L"3600", L"4"}, {L"&10", L"100", L"1"}}, 0, false, false, 3, 0},
      {"single lengths", {{L"&12", L"3600", L"4"}, {L"&10", L"100", L"1"}}, 1, false, false, 3, 0},
      {"counts", {{L"&12", L"3600", L"4"}, {L"&10", L"100", L"1"}}, 2, false, false, 3, 0},
      {"total lengths", {{L"&12", L"3600", L"4"}, {L"&10", L"100", L"1"}}, 3, false, false, 3, 0},
      {"weights", {{L"&12", L"3600", L"4"}, {L"&10", L"100", L"1"}}, 4, true, false, 2, 0},
      {"a length without a number",
       {{L"&12", L"3600", L"4"}, {L"&10", L"abc", L"1"}},
       6,
       false,
       false,
       2,
       1},
      {"a diameter without a number",
       {{L"&12", L"3600", L"4"}, {L"abc", L"100", L"1"}},
       6,
       true,
       false,
       1,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_documents.NewDrawing();
    Configure({IDC_OUT_MODIFY, IDC_ARR_AUTO, 3});
    Schedule(c.rows, 2);
    std::string input;
    const double xs[] = {kDiameterX, kLengthX, kCountX, kTotalLengthX, kWeightX, kTotalsX};
    for (std::size_t k = 0; k < 6; ++k) {
      if (k == c.stopAt) {
        // The first selection sets the row count for the later ones, so a single text there would
        // just make a shorter table; an empty window is used instead. The others catch the row at
        // y = 0 but not the one at -2.
        input += k == 0 ? kNothing : Window(xs[k] - 0.5, -0.5, xs[k] + 8, 1.5);
      } else {
        input += ColumnWindow(xs[k], c.rows.size());
      }
    }
    const std::string transcript = Keyword(L"stb", input);
    const std::wstring firstLength = StringOf(m_totalLengths[0]);
    // Lengths are written row by row, so an unreadable one in the second row comes after the first
    // cell has been filled. That cell is therefore changed in both error cases, even where
    // lengthsWritten is false.
    EXPECT_EQ(firstLength != L"-", c.lengthsWritten || c.numberErrors > 0) << transcript;
    if (c.lengthsWritten) {
      EXPECT_EQ(StringsOf(m_totalLengths), (std::vector<std::wstring>{L"14.40", L"0.10"}))
          << transcript;
    }
    // This is the row whose diameter cannot be read in the last case; what the row above received
    // is left unchecked.
    EXPECT_EQ(StringOf(m_weights[1]) != L"-", c.weightsWritten) << transcript;
    EXPECT_EQ(StringsOf(m_totals), (std::vector<std::wstring>{L"-", L"-"})) << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"数字错误")), c.numberErrors) << transcript;
    EXPECT_EQ(ShownDecimals(), c.decimalsAfter);
  }
}

TEST_F(QuantityTableTest, DiametersWithoutUnitWeightAreNamed) {
  Configure({IDC_OUT_MODIFY, IDC_ARR_AUTO, 1});
  Schedule({{L"&13", L"1000", L"1"},
            {L"&12", L"1000", L"1"},
            {L"&7", L"1000", L"1"},
            {L"&13", L"1000", L"1"},
            {L"&99", L"1000", L"1"}},
           4);
  const std::string transcript = Keyword(L"stb", AllColumns(5, 4));
  // The count covers all four rows without a unit weight, but the names stop after three, in row
  // order and with &13 repeated, so &99 is not listed.
  EXPECT_EQ(CountOf(transcript, Utf8(u8"\n注意：4行直径无单位重量：&13、&7、&13\n")), 1)
      << transcript;
  EXPECT_EQ(StringsOf(m_weights),
            (std::vector<std::wstring>{L"0.0", L"0.9", L"0.0", L"0.0", L"0.0"}));
  // Byte order puts &13 before &7, as 1 sorts before 7. A group without unit weight still gets its
  // line, with 0.
  EXPECT_EQ(StringsOf(m_totals), (std::vector<std::wstring>{L"&12:1", L"&13:0", L"&7:0", L"&99:0"}))
      << transcript;
}

}  // namespace
