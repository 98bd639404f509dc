/*
 * Checks the text DumpTokens writes for operand tokens and for symbol entries, first one at a time
 * and then as one list. The Expression has to exist before the tokens are built: it makes a string
 * table current, and the name and text tokens carry indices into that table.
 */
#include "expr/Token.h"

#include <gtest/gtest.h>

#include "expr/Expression.h"

namespace {

Token Operand(const Value& value) {
  Token token;
  token.isOperand = 1;
  token.operand = value;
  return token;
}

// Does not set isOperand, so the entry relies on the default Token not being an operand.
Token Entry(std::int32_t symbol, std::int32_t callKind) {
  Token token;
  token.entry.symbol = symbol;
  token.entry.callKind = callKind;
  return token;
}

TEST(TokenTest, DumpWritesEachKindOfToken) {
  Expression engine;
  CStringTable& table = *CurrentStringTable();
  const auto name = static_cast<std::int32_t>(table.Intern("len.2"));
  const std::uint32_t text = table.Intern("L=\"x\"");
  struct Case {
    Token token;
    std::string written;
  } cases[] = {
      {Operand(Value::Number(2)), "2"},
      {Operand(Value::Number(1.0 / 3)), "0.333333"},
      {Operand(Value::Number(-1234567)), "-1.23457e+06"},
      {Operand(Value::Number(0.0001)), "0.0001"},
      {Operand(Value::Integer(5)), "5"},
      {Operand(Value::Text(text)), "L=\"x\""},
      {Entry('&', kOperator), "&"},
      {Entry(name, kVariableReference), "len.2"},
      {Entry(0, kTextOfThreeTexts), "[F11]"},
      {Entry(0, kRealOfNothing), "[F2]"},
  };
  std::vector<Token> all;
  // Tokens are joined without a separator, so 2 followed by 0.333333 is expected as 20.333333.
  std::string joined;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(DumpTokens({c.token}), c.written);
    all.push_back(c.token);
    joined += c.written;
  }
  EXPECT_EQ(DumpTokens(all), joined);
}

}  // namespace
