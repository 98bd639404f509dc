/*
 * Checks how a Value turns into text, a number or a rounded integer, and which values are refused.
 * Text values hold only an index into the current string table, so tests that use them keep an
 * Expression alive to provide that table. Refusals are compared by message.
 */
#include "expr/Value.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "expr/Expression.h"
#include "tests/expr/ExprTestSupport.h"

namespace {

TEST(ValueTest, ToTextOfEachKind) {
  Expression engine;
  const std::uint32_t label = CurrentStringTable()->Intern("L=3500");
  struct Case {
    Value value;
    std::string text;
  } cases[] = {
      {Value::Boolean(0), "false"},   {Value::Boolean(2.5), "true"}, {Value::Boolean(-1), "true"},
      {Value::Text(label), "L=3500"}, {Value::Number(12), "12"},     {Value::Integer(-3), "-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToText(c.value), c.text);
  }
}

TEST(ValueTest, ToNumberReadsTextsAndPassesPayloads) {
  Expression engine;
  CStringTable& table = *CurrentStringTable();
  EXPECT_EQ(ToNumber(Value::Text(table.Intern("L=3500"))), 3500);
  EXPECT_EQ(ToNumber(Value::Integer(7)), 7);
  // The payload comes back as it is, not reduced to 0 or 1; as text the same value is "true".
  EXPECT_EQ(ToNumber(Value::Boolean(2.5)), 2.5);
  EXPECT_EQ(MessageOf([&] { ToNumber(Value::Text(table.Intern("abc"))); }), Narrow(u8"数字错误"));
}

TEST(ValueTest, UnknownKindAndStaleIndexAreRefused) {
  Expression engine;
  Value odd = Value::Number(1);
  odd.kind = static_cast<ValueKind>(7);
  EXPECT_EQ(MessageOf([&] { ToText(odd); }), Narrow(u8"参数类型未知"));
  // An index the current table does not hold: a value kept past its engine.
  const Value stale = Value::Text(CurrentStringTable()->Size() + 5);
  EXPECT_EQ(MessageOf([&] { ToText(stale); }), Narrow(u8"参数类型未知"));
  EXPECT_EQ(MessageOf([&] { ToNumber(stale); }), Narrow(u8"参数类型未知"));
}

TEST(ValueTest, RoundToIntTruncatesAfterAddingAHalfAndSaturates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    double x;
    std::int32_t expected;
  } cases[] = {
      {2.5, 3},
      {2.49, 2},
      {2.4, 2},
      {-0.6, 0},
      {-2.4, -1},
      {-2.6, -2},
      {0, 0},
      {1e20, kMax},
      {-1e20, kMin},
      {inf, kMax},
      {-inf, kMin},
      {nan, 0},
      {2147483646.4, 2147483646},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(RoundToInt(Value::Number(c.x)), c.expected);
  }
}

}  // namespace
