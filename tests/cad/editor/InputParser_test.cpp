/*
 * Checks the parsing of typed input: real numbers, points and keywords. The parsers are called
 * directly with wide strings, without a console, and the tables pair accepted spellings with near
 * misses that must be refused. Relative points need a last point, which the caller passes in.
 * Keyword lists are built from one string whose capital letters decide the abbreviations.
 */
#include "cad/editor/InputParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cad::editor {
namespace {

// Blanks around a number are allowed, blanks inside are not. Hexadecimal, inf and nan are refused
// although the C library's strtod takes them, as are 1e999, which overflows a double, and a digit
// outside ASCII.
TEST(ParseReal, TakesDecimalNumbersOnly) {
  static const struct {
    const wchar_t* text;
    bool ok;
    double value;
  } cases[] = {
      {L"0", true, 0.0},         {L"12.5", true, 12.5},    {L"-3", true, -3.0},
      {L"+4.25", true, 4.25},    {L".5", true, 0.5},       {L"5.", true, 5.0},
      {L"1e3", true, 1000.0},    {L"2.5E-2", true, 0.025}, {L"  7 ", true, 7.0},
      {L"\t-0.75", true, -0.75}, {L"", false, 0},          {L" ", false, 0},
      {L".", false, 0},          {L"-", false, 0},         {L"1e", false, 0},
      {L"1e+", false, 0},        {L"1.2.3", false, 0},     {L"0x10", false, 0},
      {L"inf", false, 0},        {L"nan", false, 0},       {L"1e999", false, 0},
      {L"12a", false, 0},        {L"1 2", false, 0},       {L"--1", false, 0},
      {L"1,5", false, 0},        {L"\x0661", false, 0},
  };
  for (const auto& c : cases) {
    // No case expects -99, so it shows whether a refused input wrote to the value.
    double value = -99.0;
    EXPECT_EQ(ParseReal(c.text, value), c.ok)
        << "input: \"" << testing::PrintToString(c.text) << "\"";
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << testing::PrintToString(c.text);
    } else {
      EXPECT_EQ(value, -99.0) << "a refused input changed the value: "
                              << testing::PrintToString(c.text);
    }
  }
}

// With the last point 10,20,5, "@1,2" gives 11,22 and keeps z 5, while "@1,2,-5" gives z 5-5=0. An
// absolute "1,2" takes z 0, not the last z. Polar input is distance<degrees: "@3<180" goes from x
// 10 to 7.
TEST(ParsePoint, ResolvesAbsoluteRelativeAndPolarInput) {
  const AcGePoint3d last(10.0, 20.0, 5.0);
  static const struct {
    const wchar_t* text;
    bool ok;
    double x, y, z;
    // True when a third coordinate was typed; a z carried over from the last point does not count.
    bool hasZ;
  } cases[] = {
      {L"1,2", true, 1, 2, 0, false},
      {L"1,2,3", true, 1, 2, 3, true},
      {L" -1.5 , 2e1 ", true, -1.5, 20, 0, false},
      {L"@1,2", true, 11, 22, 5, false},
      {L"@1,2,-5", true, 11, 22, 0, true},
      {L"@", true, 10, 20, 5, false},
      {L"@0,0", true, 10, 20, 5, false},
      {L"2<90", true, 0, 2, 0, false},
      {L"@3<180", true, 7, 20, 5, false},
      {L"@1<0", true, 11, 20, 5, false},
      {L"1", false, 0, 0, 0, false},
      {L"1,", false, 0, 0, 0, false},
      {L",1", false, 0, 0, 0, false},
      {L"1,2,3,4", false, 0, 0, 0, false},
      {L"1,,2", false, 0, 0, 0, false},
      {L"@@1,2", false, 0, 0, 0, false},
      {L"1@2", false, 0, 0, 0, false},
      {L"<5", false, 0, 0, 0, false},
      {L"5<", false, 0, 0, 0, false},
      {L"1<2<3", false, 0, 0, 0, false},
      {L"a,b", false, 0, 0, 0, false},
      {L"", false, 0, 0, 0, false},
      {L"1e308,1e308", true, 1e308, 1e308, 0, false},
      {L"@1e308,0", true, 1e308 + 10.0, 20, 5, false},
  };
  for (const auto& c : cases) {
    ParsedPoint parsed;
    parsed.point = AcGePoint3d(-7, -7, -7);
    const bool ok = ParsePoint(c.text, last, parsed);
    EXPECT_EQ(ok, c.ok) << testing::PrintToString(c.text);
    if (!ok || !c.ok) continue;
    // The tolerance grows with the value, as 1e-9 would be meaningless at 1e308. Near zero it
    // stays 1e-9, which absorbs the rounding of the cosine in "2<90".
    EXPECT_NEAR(parsed.point.x, c.x, 1e-9 * std::max(1.0, std::abs(c.x)))
        << testing::PrintToString(c.text);
    EXPECT_NEAR(parsed.point.y, c.y, 1e-9 * std::max(1.0, std::abs(c.y)))
        << testing::PrintToString(c.text);
    EXPECT_NEAR(parsed.point.z, c.z, 1e-9) << testing::PrintToString(c.text);
    EXPECT_EQ(parsed.hasZ, c.hasZ) << testing::PrintToString(c.text);
  }
}

// 1.7e308 + 1e308 is beyond the largest double, about 1.8e308. Both offsets are fine by
// themselves, so the sum has to be checked as well.
TEST(ParsePoint, RefusesARelativePointThatOverflows) {
  ParsedPoint parsed;
  EXPECT_FALSE(ParsePoint(L"@1e308,0", AcGePoint3d(1.7e308, 0, 0), parsed));
  EXPECT_FALSE(ParsePoint(L"@1e308<0", AcGePoint3d(1.7e308, 0, 0), parsed));
}

// An input matches if it is the whole word, its capitals, or a start of the word that covers the
// capitals. So "l" is Last and "lo" is LOck, "a" is Add because ALL needs three letters, and "al"
// fits neither. "plain" has no capitals and must be typed in full.
TEST(KeywordList, MatchesWholeWordsCapitalsAndLongerStartsInAnyCase) {
  const KeywordList words(L"Window Crossing ALL Last Previous Remove Add LOck eXit plain");
  static const struct {
    const wchar_t* input;
    const wchar_t* word;  // null: no match
  } cases[] = {
      {L"w", L"Window"},      {L"W", L"Window"},     {L"WIN", L"Window"},
      {L"window", L"Window"}, {L"c", L"Crossing"},   {L"CROSSING", L"Crossing"},
      {L"all", L"ALL"},       {L"AL", nullptr},      {L"a", L"Add"},
      {L"ADD", L"Add"},       {L"l", L"Last"},       {L"lo", L"LOck"},
      {L"loc", L"LOck"},      {L"Lock", L"LOck"},    {L"p", L"Previous"},
      {L"r", L"Remove"},      {L"x", L"eXit"},       {L"exit", L"eXit"},
      {L"e", nullptr},        {L"plain", L"plain"},  {L"pla", nullptr},
      {L" w ", L"Window"},    {L"windows", nullptr}, {L"", nullptr},
      {L"1,2", nullptr},      {L"wx", nullptr},
  };
  for (const auto& c : cases) {
    const int index = words.Match(c.input);
    if (c.word == nullptr) {
      EXPECT_EQ(index, -1) << testing::PrintToString(c.input);
    } else {
      // Stops the test here, because Word must not be asked for index -1.
      ASSERT_GE(index, 0) << testing::PrintToString(c.input);
      EXPECT_EQ(words.Word(index), c.word) << testing::PrintToString(c.input);
    }
  }
}

TEST(KeywordList, SplitsAtAnyRunOfBlanks) {
  const KeywordList words(L"  Yes \t No  ");
  ASSERT_EQ(words.Size(), 2);
  EXPECT_EQ(words.Word(0), L"Yes");
  EXPECT_EQ(words.Word(1), L"No");
  EXPECT_TRUE(KeywordList(L"   ").Empty());
}

}  // namespace
}  // namespace cad::editor
