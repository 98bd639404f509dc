// The settings record and the number texts written with its decimal places.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SystemText.h"
#include "expr/Expression.h"
#include "host/DecimalText.h"
#include "host/DocData.h"

namespace {

TEST(DocDataTest, NewRecordHasTheDefaults) {
  const CDocData record;
  EXPECT_EQ(record.m_outputMode, 1);
  EXPECT_EQ(record.m_arrangeMode, 2);
  EXPECT_EQ(record.m_decimalPlaces, 1);
  EXPECT_EQ(record.m_textHeight, 0.0);
  EXPECT_TRUE(record.m_inputHistory.empty());
  EXPECT_EQ(record.LastInput(), "");
}

// The comparison is exact, so case and a trailing space make a new entry, and it looks only at the
// last entry. Recording a, b, b, a, a keeps a, b, a: the second a follows b and is stored again,
// the third follows a and is not.
TEST(DocDataTest, RecordInputSkipsOnlyARepeatOfTheLastEntry) {
  struct Case {
    std::vector<std::string> recorded;
    std::vector<std::string> history;
  } cases[] = {
      {{"=a+b", "=a+b"}, {"=a+b"}},
      {{"=a+b", "sum", "=a+b"}, {"=a+b", "sum", "=a+b"}},
      {{"sum", "sum ", "Sum"}, {"sum", "sum ", "Sum"}},
      {{"", ""}, {""}},
      {{"a", "b", "b", "a", "a"}, {"a", "b", "a"}},
  };
  for (const Case& c : cases) {
    CDocData record;
    for (const std::string& text : c.recorded) record.RecordInput(text);
    const std::vector<std::string> history(record.m_inputHistory.begin(),
                                           record.m_inputHistory.end());
    EXPECT_EQ(history, c.history) << "recorded " << testing::PrintToString(c.recorded);
    EXPECT_EQ(record.LastInput(), c.history.back());
  }
}

// Characters that cannot belong to a number are dropped first, and the number is then read from
// the start of what is left. "x-1y.5" becomes "-1.5", while "1.2.3" stays whole and reading stops
// at the second point, giving 1.2. When no number starts there, as in "--2", the height is 0.
TEST(DocDataTest, HeightBoxTextKeepsTheNumberItsNumberCharactersStartWith) {
  struct Case {
    std::string text;
    double height;
  } cases[] = {
      {"2.5mm", 2.5},
      {"h=3.00", 3.0},
      {"abc", 0.0},
      {"", 0.0},
      {"1.2.3", 1.2},
      {"-", 0.0},
      {"x-1y.5", -1.5},
      {"1e3", 13.0},  // the exponent letter is dropped, its
                      // digits stay
      {" 7 ", 7.0},
      {"+.5", 0.5},
      {"--2", 0.0},
  };
  for (const Case& c : cases) {
    CDocData record;
    // A start value that no case expects shows that a text without a number sets the height to 0
    // instead of leaving the old one.
    record.m_textHeight = 99.0;
    record.SetTextHeightText(c.text);
    EXPECT_EQ(record.m_textHeight, c.height) << "box text \"" << c.text << "\"";
  }
}

// The bytes that encode the Chinese characters must not be mistaken for digits, signs or points.
TEST(DocDataTest, HeightBoxIgnoresChineseText) {
  CDocData record;
  record.SetTextHeightText(SysText(u8"字高2.5毫米"));
  EXPECT_EQ(record.m_textHeight, 2.5);
}

// At most six decimals are shown, so 0.1234567 becomes 0.123457 and 1e-7 becomes 0. The limit is
// on decimals, not on significant digits: 1234567 is written in full.
TEST(DocDataTest, HeightIsShownWithoutTrailingZeros) {
  struct Case {
    double height;
    std::string text;
  } cases[] = {
      {2.5, "2.5"},
      {3.0, "3"},
      {0.0, "0"},
      {0.125, "0.125"},
      {100.0, "100"},
      {-2.5, "-2.5"},
      {1e-7, "0"},
      {10.05, "10.05"},
      {1234567.0, "1234567"},
      {0.1234567, "0.123457"},
  };
  for (const Case& c : cases) {
    CDocData record;
    record.m_textHeight = c.height;
    EXPECT_EQ(record.TextHeightText(), c.text) << "height " << c.height;
  }
}

// Exact equality holds because these heights need no more than six decimals; 0.1234567 would come
// back as 0.123457.
TEST(DocDataTest, ShownHeightReadsBackAsTheSameHeight) {
  for (const double height : {2.5, 3.0, 0.0, 0.125, 100.0, 12.75, 0.001}) {
    CDocData record;
    record.m_textHeight = height;
    const std::string shown = record.TextHeightText();
    record.SetTextHeightText(shown);
    EXPECT_EQ(record.m_textHeight, height) << "shown as \"" << shown << "\"";
  }
}

// FormatDecimals reads the decimal places of the current drawing's record; without a
// host document manager that is one record of its own.
class DecimalTextTest : public testing::Test {
 protected:
  // The record outlives a single test, so the places a test sets would otherwise carry over into
  // the next one.
  void SetUp() override { m_saved = CurrentDocData().m_decimalPlaces; }
  void TearDown() override { CurrentDocData().m_decimalPlaces = m_saved; }

 private:
  int m_saved = 1;
};

TEST_F(DecimalTextTest, FixedNotationWithTheDrawingsDecimalPlaces) {
  // Halves go up, toward positive infinity, on both sides of zero: 0.125 gives 0.13 but -0.125
  // gives -0.12. Magnitudes above 1e100, infinities and NaN are written as Error.
  struct Case {
    int places;
    double x;
    std::string text;
  } cases[] = {
      {2, 3.5, "3.50"},
      {2, 0.125, "0.13"},
      {2, -0.125, "-0.12"},
      {2, 2.0, "2.00"},
      {0, 2.5, "3"},
      {0, 0.4, "0"},
      {1, 12.25, "12.3"},  // an exact tie is not left to round-half-even
      {2, 1.005, "1.01"},  // 1.005 is stored just below the tie
      {5, 1.0 / 3.0, "0.33333"},
      {3, -1234.5678, "-1234.568"},
      {1, 0.0, "0.0"},
      {2, 1e101, "Error"},
      {2, -1e101, "Error"},
      {0, std::numeric_limits<double>::infinity(), "Error"},
      {0, -std::numeric_limits<double>::infinity(), "Error"},
      {2, std::numeric_limits<double>::quiet_NaN(), "Error"},
  };
  for (const Case& c : cases) {
    CurrentDocData().m_decimalPlaces = c.places;
    EXPECT_EQ(FormatDecimals(c.x), c.text) << c.x << " with " << c.places << " places";
  }
}

// The text is the exactly rounded fixed notation of the C library's "%.*f" of the nudged
// value, whatever the magnitude, the places and however near a tie the value falls.
TEST_F(DecimalTextTest, SameTextAsTheCLibraryOverManyValues) {
  // Added before rounding, this lifts exact ties and values stored just below one: 0.125 becomes
  // 0.1250000000005 and rounds to 0.13 at two places.
  constexpr double kNudge = 5e-13;
  // The fixed seed gives the same values on every run, so a mismatch can be reproduced.
  std::mt19937_64 random(20261222);
  const auto expected = [&](double x, int places) {
    // The longest text is a sign, 101 whole digits, a point and 20 decimals, 123 characters, so
    // the buffer never cuts it short.
    char buffer[200];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", places, x + kNudge);
    return std::string(buffer, static_cast<std::size_t>(length));
  };
  // The position in this list also picks the places, k % 21. At index 2, -1e-12 is nudged to
  // -5e-13 and expected as "-0.00" with its sign; at index 3, -5e-13 is cancelled to zero and has
  // none.
  std::vector<double> values = {0.0,
                                -0.0,
                                -1e-12,
                                -5e-13,
                                1e-300,
                                -1e-300,
                                0.5,
                                2.5,
                                -2.5,
                                0.125,
                                1e22,
                                1e23,
                                9.999999999999999e99,
                                1e100,
                                -1e100};
  for (int k = 0; k < 40000; ++k) {
    // Random bit patterns spread the values over the whole exponent range. The comparison below
    // also drops NaN, since it is false for NaN.
    const double bits = std::bit_cast<double>(random());
    if (std::fabs(bits) <= 1e100) values.push_back(bits);
    // Binary fractions and values just off a decimal tie.
    values.push_back(static_cast<double>(random() % 100000) /
                     static_cast<double>(1 << (random() % 12)));
    // A whole number and a half, divided by a power of ten, lands on or next to a tie: 2.5 / 10 =
    // 0.25 is a tie at one place.
    values.push_back((static_cast<double>(random() % 2000001) - 1e6 + 0.5) /
                     std::pow(10.0, static_cast<double>(random() % 8)));
  }
  int mismatches = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const int places = static_cast<int>(k % 21);
    CurrentDocData().m_decimalPlaces = places;
    const std::string want = expected(values[k], places);
    const std::string got = FormatDecimals(values[k]);
    // Every mismatch is counted but only the first ten are printed, so a general failure does not
    // flood the output.
    if (got != want && ++mismatches <= 10) {
      ADD_FAILURE() << std::hexfloat << values[k] << " with " << places << " places: " << got
                    << " instead of " << want;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(DecimalTextTest, LargestMagnitudeIsWrittenOutInFull) {
  CurrentDocData().m_decimalPlaces = 2;
  for (const double x : {1e100, -1e100}) {
    const std::string text = FormatDecimals(x);
    const std::size_t sign = x < 0 ? 1 : 0;
    // 1e100 has 101 whole digits, and ".00" adds three characters. Only the leading 1 is compared,
    // because the double nearest 1e100 is not exactly that power of ten and its later digits are
    // not all zeros.
    ASSERT_EQ(text.size(), sign + 101 + 3) << text;
    EXPECT_EQ(text.substr(sign, 1), "1") << text;
    EXPECT_EQ(text.substr(text.size() - 3), ".00") << text;
    EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
  }
}

// The places must be looked up on each call; a value cached from the first call would give "2.0"
// twice.
TEST_F(DecimalTextTest, EachCallReadsTheCurrentDecimalPlaces) {
  CurrentDocData().m_decimalPlaces = 1;
  EXPECT_EQ(FormatDecimals(2.0), "2.0");
  CurrentDocData().m_decimalPlaces = 4;
  EXPECT_EQ(FormatDecimals(2.0), "2.0000");
}

TEST_F(DecimalTextTest, DisplayTextKeepsTextsAndFormatsNumbers) {
  CurrentDocData().m_decimalPlaces = 2;
  struct Case {
    std::string expression;
    std::string text;
  } cases[] = {
      {SysText(u8"=\"Φ12\""), SysText(u8"Φ12")},
      {"=\"3.14159\"", "3.14159"},  // a text stays as written, however numeric
      {"=1/3", "0.33"},
      {"=int(7.4)", "7.00"},  // an Integer value
      {"=\"ab\"&\"c\"", "abc"},
  };
  for (const Case& c : cases) {
    // The engine stays alive through DisplayText, because a text result is only an index into that
    // engine's string table.
    Expression engine;
    engine.SetExpression(c.expression);
    EXPECT_EQ(DisplayText(engine.Evaluate()), c.text) << c.expression;
  }
}

}  // namespace
