/*
 * Exercises the function library mostly through whole expressions, so that parsing, argument
 * conversion and the call itself are checked together. Rows cover numeric and text results, the
 * kind of the returned value, and arguments that raise a message as opposed to those that quietly
 * give infinity or not-a-number. Tests that reuse one engine set the expression once and rebind or
 * rerun it. The last test looks at the table filled by RegisterFunctions without an engine.
 */
#include "expr/FunctionLibrary.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "expr/Expression.h"
#include "tests/expr/ExprTestSupport.h"

namespace {

// The largest factorial a double can hold is 170!, about 7.26e306, so fact(171) is expected to be
// infinite.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Rows with a tolerance of 0 must match exactly: they follow from the rules, not from
// rounding; the others are trigonometry in degrees through the engine's decimal pi.
TEST(FunctionLibraryTest, NumericResults) {
  // The first argument of log is the base: log(2,8) is 3. atan answers in degrees but atan2 in
  // radians. int rounds halves upward, so 2.5 gives 3 and -2.5 gives -2, stops at 2147483647 for
  // larger values and turns not-a-number into 0. mod takes the sign of its first argument, fact
  // drops the fraction, and len counts bytes, so the four-byte text gives 4.
  struct Case {
    std::string input;
    double expected;
    double tolerance;
  } cases[] = {
      {"=sin(30)", 0.5, 1e-14},
      {"=cos(60)", 0.5, 1e-14},
      {"=tan(45)", 1, 1e-14},
      {"=asin(0.5)", 30, 1e-12},
      {"=acos(0.5)", 60, 1e-12},
      {"=atan(1)", 45, 1e-12},
      {"=atan2(1,1)", std::atan(1.0), 0},
      {"=sinh(0)", 0, 0},
      {"=cosh(0)", 1, 0},
      {"=tanh(0)", 0, 0},
      {"=ln(1)", 0, 0},
      {"=log(2,8)", 3, 1e-15},
      {"=log(8,2)", 1.0 / 3, 1e-15},
      {"=log10(1000)", 3, 0},
      {"=exp(0)", 1, 0},
      {"=sqrt(16)", 4, 0},
      {"=power(2,10)", 1024, 0},
      {"=pi()", 3.14159265358979, 0},
      {"=PI()", 3.14159265358979, 0},
      {"=degrees(pi())", 180, 0},
      {"=radians(180)", 3.14159265358979, 0},
      {"=int(2.5)", 3, 0},
      {"=int(-2.5)", -2, 0},
      {"=int(-2.6)", -3, 0},
      {"=int(1e20)", 2147483647, 0},
      {"=int(mod(1,0))", 0, 0},
      {"=floor(-1.5)", -2, 0},
      {"=ceiling(-1.5)", -1, 0},
      {"=sign(3)", 1, 0},
      {"=sign(-4)", -1, 0},
      {"=sign(0)", 0, 0},
      {"=mod(7,3)", 1, 0},
      {"=mod(-7,3)", -1, 0},
      {"=fact(0)", 1, 0},
      {"=fact(0.5)", 1, 0},
      {"=fact(5)", 120, 0},
      {"=fact(5.9)", 120, 0},
      {"=fact(171)", kInf, 0},
      {"=fact(1e15)", kInf, 0},
      {"=abs(-2.5)", 2.5, 0},
      {"=len(\"abc\")", 3, 0},
      {"=len(\"\")", 0, 0},
      {"=len(\"\xd6\xd0\xce\xc4\")", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Expression engine;
    try {
      const double result = ToNumber(SetAndEvaluate(engine, c.input));
      // Infinite results need the equality branch as well, since the difference of two infinities
      // is not a number and cannot be held against a tolerance.
      if (c.tolerance == 0) {
        EXPECT_EQ(result, c.expected);
      } else {
        EXPECT_NEAR(result, c.expected, c.tolerance);
      }
    } catch (const ExpressionExcept& e) {
      ADD_FAILURE() << e.Message();
    }
  }
}

TEST(FunctionLibraryTest, FactorialIsTheRealProduct) {
  Expression engine;
  double product = 1;
  for (int n = 1; n <= 170; ++n) {
    // Large products are rounded at each step, so exact equality holds just if fact multiplies in
    // an order that rounds the same way as 1, 2, 3 and so on.
    product *= n;
    ASSERT_EQ(ToNumber(SetAndEvaluate(engine, "=fact(" + std::to_string(n) + ")")), product) << n;
  }
}

TEST(FunctionLibraryTest, OutOfDomainGivesNotANumberWithoutError) {
  for (const char* input : {"=asin(2)", "=acos(-2)", "=mod(1,0)", "=5%0", "=fact(mod(1,0))"}) {
    SCOPED_TRACE(input);
    Expression engine;
    // isnan is needed because not-a-number compares unequal even to itself. A remainder by zero
    // lands here, whereas the / operator raises an error on a zero divisor.
    EXPECT_TRUE(std::isnan(ToNumber(SetAndEvaluate(engine, input))));
  }
  Expression engine;
  EXPECT_TRUE(std::isinf(ToNumber(SetAndEvaluate(engine, "=log(1,5)"))));
}

TEST(FunctionLibraryTest, IntegerResultsAreMarked) {
  // Whole values are not enough to be marked as integers: floor returns a plain number, and adding
  // 0 to int(1) turns the integer into one too.
  struct Case {
    std::string input;
    ValueKind kind;
  } cases[] = {
      {"=int(1.2)", ValueKind::kInteger},    {"=sign(-1)", ValueKind::kInteger},
      {"=len(\"a\")", ValueKind::kInteger},  {"=floor(1.2)", ValueKind::kNumber},
      {"=left(\"ab\",1)", ValueKind::kText}, {"=int(1)+0", ValueKind::kNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Expression engine;
    EXPECT_EQ(SetAndEvaluate(engine, c.input).kind, c.kind);
  }
}

TEST(FunctionLibraryTest, TextFunctions) {
  // Counts are rounded to whole numbers, so left with 1.5 takes two characters, and oversized ones
  // stop at the end of the text. mid counts its start from 0, giving "cde" for 2 and 3, and a
  // negative start means the beginning. substitute goes from left to right without overlap: in
  // "aaa" the first "aa" becomes "b" and one "a" remains. Lengths are bytes, so left can cut a
  // double-byte character in half.
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"=left(\"abcdef\",2)", "ab"},
      {"=left(\"abc\",10)", "abc"},
      {"=left(\"abc\",1e20)", "abc"},
      {"=left(\"abc\",1.5)", "ab"},
      {"=right(\"abcdef\",2)", "ef"},
      {"=right(\"abc\",10)", "abc"},
      {"=right(\"abc\",1e20)", "abc"},
      {"=mid(\"abcdef\",2,3)", "cde"},
      {"=mid(\"abcdef\",-3,2)", "ab"},
      {"=mid(\"abcdef\",4,10)", "ef"},
      {"=mid(\"abcdef\",9,1)", ""},
      {"=mid(\"abcdef\",1e20,1)", ""},
      {"=mid(\"abcdef\",0,1e20)", "abcdef"},
      {"=left(\"\xd6\xd0\xce\xc4\",3)", "\xd6\xd0\xce"},
      {"=substitute(\"aaa\",\"aa\",\"b\")", "ba"},
      {"=substitute(\"a.b.c\",\".\",\"--\")", "a--b--c"},
      {"=substitute(\"abc\",\"\",\"x\")", "abc"},
      {"=substitute(\"abc\",\"abcd\",\"x\")", "abc"},
      {"=substitute(\"Abc\",\"a\",\"x\")", "Abc"},
      {"=substitute(\"abab\",\"ab\",\"\")", ""},
      {"=substitute(12.5,\".\",\",\")", "12,5"},
      {"=left(1/4,3)", "0.2"},
      {"=LEN(\"x\")&Left(\"yz\",1)", "1y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Expression engine;
    try {
      EXPECT_EQ(ToText(SetAndEvaluate(engine, c.input)), c.expected);
    } catch (const ExpressionExcept& e) {
      ADD_FAILURE() << e.Message();
    }
  }
}

TEST(FunctionLibraryTest, DomainErrors) {
  // Limits on counts apply after rounding: 0.4 becomes 0 and is refused, and so is not-a-number,
  // which converts to 0. A text without a number fails in the conversion, before sin sees it.
  struct Case {
    std::string input;
    std::u8string message;
  } cases[] = {
      {"=ln(0)", u8"ln()的参数不能为负或零。"},
      {"=ln(-1)", u8"ln()的参数不能为负或零。"},
      {"=log(10,0)", u8"log()的参数不能为负或零。"},
      {"=log(-2,8)", u8"log()的参数不能为负或零。"},
      {"=log10(0)", u8"log10()的参数不能为负或零。"},
      {"=sqrt(-1)", u8"sqrt()的参数不能为负。"},
      {"=fact(-1)", u8"fact()的参数不能小于零。"},
      {"=left(\"abc\",0.4)", u8"left()的第二个参数不能小于或等于零。"},
      {"=left(\"abc\",mod(1,0))", u8"left()的第二个参数不能小于或等于零。"},
      {"=left(\"abc\",-1e20)", u8"left()的第二个参数不能小于或等于零。"},
      {"=right(\"abc\",0)", u8"right()的第二个参数不能小于或等于零。"},
      {"=mid(\"abc\",1,0)", u8"mid()的第三个参数不能小于或等于零。"},
      {"=sin(\"x\")", u8"数字错误"},
      {"=cot(1)", u8"未知函数cot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Expression engine;
    EXPECT_EQ(MessageOf([&] { SetAndEvaluate(engine, c.input); }), Narrow(c.message));
  }
}

TEST(FunctionLibraryTest, BarMassByRoundedDiameter) {
  // The diameter is rounded before the lookup: 12.4 finds the entry for 12, 24.6 the one for 25,
  // and 12.5 becomes 13, which has no entry. Sizes without an entry give 0 instead of an error.
  struct Case {
    double diameter;
    double kg;
  } cases[] = {
      {6, 0.222}, {8, 0.395}, {10, 0.617}, {12, 0.888},   {14, 1.21}, {16, 1.58},
      {18, 2.0},  {20, 2.47}, {22, 2.98},  {25, 3.85},    {28, 4.83}, {32, 6.31},
      {36, 7.99}, {40, 9.87}, {50, 15.42}, {12.4, 0.888}, {12.5, 0},  {24.6, 3.85},
      {0, 0},     {-6, 0},    {7, 0},      {1e20, 0},     {-1e20, 0},
  };
  Expression engine;
  engine.SetExpression("=kg(d)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diameter);
    engine.SetVariableNumber("d", c.diameter);
    EXPECT_EQ(ToNumber(engine.Evaluate()), c.kg);
  }
}

TEST(FunctionLibraryTest, RandDiffersWithinOneExpressionAndStaysInRange) {
  Expression engine;
  engine.SetExpression("=rand()&\",\"&rand()&\",\"&rand()&\",\"&rand()");
  std::set<std::string> distinct;
  // The set holds whole joined texts, so two entries mean that running the same tokens again drew
  // new numbers.
  for (int i = 0; i < 5; ++i) distinct.insert(ToText(engine.Evaluate()));
  EXPECT_GT(distinct.size(), 1u);
  engine.SetExpression("=rand()");
  std::set<double> values;
  for (int i = 0; i < 200; ++i) {
    const double x = ToNumber(engine.Evaluate());
    ASSERT_GE(x, 0);
    ASSERT_LE(x, 1);
    // Values are steps of 1/32767.
    ASSERT_EQ(std::round(x * 32767) / 32767.0, x);
    values.insert(x);
  }
  // With 32768 possible steps, 200 draws should repeat less than once on average, so 150 leaves
  // ample room for chance.
  EXPECT_GT(values.size(), 150u);
}

TEST(FunctionLibraryTest, RegistersEveryFunctionWithItsKindsArity) {
  FunctionTable table;
  RegisterFunctions(table);
  // The count has to be changed together with the set of registered functions. Operators are not
  // part of this table.
  EXPECT_EQ(table.size(), 33u);
  for (const auto& [name, entry] : table) {
    SCOPED_TRACE(name);
    // The evaluator's argument count must agree with the signature that callKind selects, so the
    // stored arity is checked against the one derived from the kind.
    EXPECT_EQ(entry.arity, ArityOf(static_cast<CallKind>(entry.callKind)));
    EXPECT_EQ(entry.priority, 0);
  }
}

}  // namespace
