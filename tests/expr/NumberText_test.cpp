#include "expr/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/expr/ExprTestSupport.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::string NumberError() { return Narrow(u8"数字错误"); }

double Degrees(double d) { return d * std::numbers::pi / 180.0; }

TEST(FormatNumberTest, WritesFixedAndExponentForms) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0 / 3.0, "0.333333333333"},
      {2.0 / 3.0, "0.666666666667"},
      {0.1, "0.1"},
      {0.05, "0.05"},
      {123.456, "123.456"},
      {-2.5, "-2.5"},
      {12, "12"},
      {150, "150"},
      {1e13, "10000000000000"},
      {1e14, "1e14"},
      {1.5e20, "1.5e20"},
      {123456789012345.0, "1.234567890123e14"},
      {-123456789012345.0, "-1.234567890123e14"},
      {2.0 / 3.0 * 1e20, "6.666666666666e19"},  // truncated, not rounded
      // Truncation shows the rounding of the scale x * (1 / 10^k), which is fixed so
      // that every build writes the same digits.
      {1.2e15, "1.2e15"},
      {1.1e16, "1.099999999999e16"},
      {4e-12, "0.000000000004"},
      {6e-13, "0.000000000001"},  // the nudge rounds the twelfth decimal
      {1e-13, "0"},
      {1e-14, "1e-14"},
      {1.5e-20, "0.15e-19"},
      {-1.5e-20, "-0.15e-19"},
      {1e-300, "1e-300"},
      {std::numeric_limits<double>::min(), "0.22250738585e-307"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatNumber(c.x), c.text);
  }
}

// A value just below a whole number carries into the whole part; fixed notation keeps
// to fifteen significant digits, so binary noise in the last places is not shown; a
// value that writes as zero carries no sign.
TEST(FormatNumberTest, CarriesCapsDigitsAndDropsSignOfZero) {
  const struct {
    const char* what;
    double x;
    const char* text;
  } cases[] = {
      {"tan(45)", std::tan(Degrees(45)), "1"},
      {"-tan(45)", -std::tan(Degrees(45)), "-1"},
      {"log(10,1000)", std::log(1000.0) / std::log(10.0), "3"},
      {"1267*9.1", 1267 * 9.1, "11529.7"},
      {"thirteen nines", 0.9999999999999, "1"},
      {"twelve nines", 0.999999999999, "0.999999999999"},
      {"carry through nines", 99.9999999999999, "100"},
      {"four whole digits", 1234.56789012345678, "1234.56789012346"},
      {"fourteen whole digits", 12345678901234.56, "12345678901234.6"},
      {"carry into fourteen digits", 9999999999999.996, "10000000000000"},
      {"2/3 scaled", 20000.0 / 3.0, "6666.66666666667"},
      {"tiny negative", -5e-14, "0"},
      {"negative rounding to zero", -4e-13, "0"},
      {"negative rounding to last decimal", -6e-13, "-0.000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FormatNumber(c.x), c.text);
  }
}

TEST(FormatNumberTest, RefusesWhatItCannotWrite) {
  const struct {
    const char* what;
    double x;
  } cases[] = {
      {"NaN", kNan},
      {"-NaN", -kNan},
      {"infinity", kInf},
      {"-infinity", -kInf},
      {"1e308", 1e308},
      {"-1e308", -1e308},
      {"largest double", std::numeric_limits<double>::max()},
      {"1e-308", 1e-308},
      {"below the smallest normal", std::numeric_limits<double>::min() / 10},
      {"smallest subnormal", std::numeric_limits<double>::denorm_min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MessageOf([&] { FormatNumber(c.x); }), NumberError());
  }
}

TEST(ReadNumberTest, ReadsTheNumberOutOfADrawingText) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"3500", 3500},
      {"L=3500", 3500},
      {"12=", 12},
      {"%%C12", 12},
      {Narrow(u8"Φ12×200"), 12200},
      {Narrow(u8"长度=1200毫米"), 1200},
      {"2:5", 5},
      {"1e5", 15},
      {"a=b=3", 3},
      {"x=-3", -3},
      {"L = 3 500 mm", 3500},
      {".5", 0.5},
      {"5.", 5},
      {"+7", 7},
      {"-12.25", -12.25},
      {"\x80\xff"
       "7\xa1",
       7},
      {"1.2.3=5", 5},
      {"--5:6", 6},
      {"3-4=+2", 2},
      // Control codes are one character each and never part of the number.
      {"%%13225", 25},
      {"L=%%1323600", 3600},
      {"%%%12", 12},
      {"50%%%", 50},
      {"%%1%%13212", 112},
      {"%%12", 12},
      {"%%%%13225", 13225},  // "%%%" then a lone "%": no code is left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value);
  }
}

TEST(ReadNumberTest, LoneMinusIsNegativeZero) {
  const double value = ReadNumber("-");
  EXPECT_EQ(value, 0.0);
  EXPECT_TRUE(std::signbit(value));
}

TEST(ReadNumberTest, RefusesTextsWithoutASingleNumber) {
  const std::string cases[] = {
      "",    "abc",  "=",  "3-4", "1.2.3",   "7+",    "--5",
      "+-5", "12=:", "L=", "3=x", "5=1.2.3", "=:-+1", Narrow(u8"钢筋"),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MessageOf([&] { ReadNumber(text); }), NumberError());
  }
}

// Only the viewed bytes count: a view into a longer text must not read on past its end.
TEST(ReadNumberTest, ReadsOnlyTheViewedBytes) {
  const struct {
    std::string text;
    std::size_t length;
    double value;
  } cases[] = {
      {"L=12=5", 4, 12}, {"12.5", 2, 12}, {"7=", 1, 7}, {"3:45", 2, 3}, {"-8x9", 2, -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadNumber(std::string_view(c.text).substr(0, c.length)), c.value);
  }
  EXPECT_EQ(MessageOf([] { ReadNumber(std::string_view("=5").substr(0, 1)); }), NumberError());
}

// The value of digits taken one by one in double arithmetic: each step m * 10 + d and
// m + d / q rounds on its own.
double DigitByDigit(std::string_view digits) {
  double m = 0.0;
  double q = 0.0;
  for (const char c : digits) {
    if (c == '.') {
      q = 10.0;
    } else if (q == 0.0) {
      m = m * 10.0 + (c - '0');
    } else {
      m = m + (c - '0') / q;
      q = q * 10.0;
    }
  }
  return m;
}

// Long whole parts round step by step, not once at the end: the first three differ from
// the correctly rounded value of their digits.
TEST(ReadNumberTest, LongNumbersRoundDigitByDigit) {
  const char* const cases[] = {
      "87915795054720153",    "877018180942867666",
      "8977315987030740675",  "900719925474099",
      "9007199254740993",     "900719925474099.3",
      "87915795054720153.25", "123456789012345678901234567890",
  };
  for (const char* digits : cases) {
    SCOPED_TRACE(digits);
    const double expected = DigitByDigit(digits);
    EXPECT_EQ(ReadNumber(digits), expected);
    EXPECT_EQ(ReadNumber(std::string("L=") + digits + "mm"), expected);
    EXPECT_EQ(ReadNumber("-" + std::string(digits)), -expected);
    EXPECT_EQ(ReadLiteral(digits), expected);
  }
  EXPECT_NE(DigitByDigit(cases[0]), 87915795054720153.0);
}

TEST(ReadLiteralTest, ReadsLiteralsWithExponents) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0", 0},         {"42", 42},         {".25", 0.25},
      {"3.", 3},        {"1e5", 1e5},       {"1.5E-3", 1.5e-3},
      {"2e+2", 200},    {"1.5e20", 1.5e20}, {"0.15e-19", 1.5e-20},
      {"1e307", 1e307}, {"1e-307", 1e-307}, {"1e0307", 1e307},
      {"-5", -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(ReadLiteral(c.text), c.value);
  }
}

TEST(ReadLiteralTest, RefusesMalformedLiterals) {
  const char* const cases[] = {
      "1.2.3", "1e308", "1e-308", "1e99999999999999999999",
      "1e.",   "1e5.",  "1e+",    "1e-",
      "1e",    "1e5e5", "1e-+5",  "1e5-",
      "5-",    "1x",    "1 ",     "L=3",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(MessageOf([&] { ReadLiteral(text); }), NumberError());
  }
}

// Scale of one unit in the last place the text could have shown: the twelfth decimal
// in fixed notation (fewer when the whole part is long), the thirteenth significant
// digit in exponent form. The digits are truncated, so the text may lie up to one such
// unit below the value, plus the rounding of the scaling by powers of ten (a few
// hundredths of a unit at the largest exponents).
double LastPlace(const std::string& literal) {
  const std::size_t e = literal.find('e');
  if (e != std::string::npos) return std::pow(10.0, std::stoi(literal.substr(e + 1)) - 12);
  const std::size_t whole = std::min(literal.find('.'), literal.size());
  return std::pow(10.0, -std::min(12.0, 15.0 - static_cast<double>(whole)));
}

std::size_t SignificantDigits(const std::string& mantissa) {
  std::string digits;
  for (char c : mantissa) {
    if (c != '.' && !(digits.empty() && c == '0')) digits.push_back(c);
  }
  return digits.size();
}

// What FormatNumber writes reads back, as a literal behind an optional sign, to the
// precision written. The texts hold only digits, one point and the exponent, never a
// trailing zero decimal, and no more than fifteen significant digits in fixed notation.
TEST(NumberTextTest, LiteralReadsBackWhatFormatNumberWrites) {
  const double mantissas[] = {1.0,      1.5,       2.0 / 3.0,  std::numbers::pi,
                              9.999999, 0.9999999, 1267 * 9.1, 123456789012345.0};
  for (double m : mantissas) {
    for (int order = -300; order <= 292; order += 7) {
      for (double sign : {1.0, -1.0}) {
        const double x = sign * m * std::pow(10.0, order);
        const std::string text = FormatNumber(x);
        SCOPED_TRACE(text);
        const bool negative = text.front() == '-';
        EXPECT_EQ(negative, x < 0 && text != "0");
        const std::string literal = negative ? text.substr(1) : text;
        ASSERT_FALSE(literal.empty());
        const std::size_t e = literal.find('e');
        const std::string mantissa = literal.substr(0, e);
        const std::string exponent = e == std::string::npos ? "" : literal.substr(e + 1);
        EXPECT_EQ(mantissa.find_first_not_of("0123456789."), std::string::npos);
        EXPECT_EQ(mantissa.find('.'), mantissa.rfind('.'));
        if (mantissa.find('.') != std::string::npos) {
          EXPECT_NE(mantissa.back(), '0');
        }
        if (e == std::string::npos) {
          EXPECT_LE(SignificantDigits(mantissa), 15u);
        }
        EXPECT_EQ(exponent.find_first_not_of("0123456789", exponent.starts_with('-') ? 1 : 0),
                  std::string::npos);
        const double back = ReadLiteral(literal);
        EXPECT_LE(std::fabs(back - std::fabs(x)), LastPlace(literal) * 1.01) << back;
      }
    }
  }
}

}  // namespace
