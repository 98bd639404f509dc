// The elements of the engine's token list: operands, and entries for operators,
// brackets, function calls and variable references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expr/Value.h"

class Expression;

// How an entry is applied by the evaluator, with the arguments it takes from the operand
// stack and what it pushes back.
enum CallKind : std::int32_t {
  kVariableReference = 0,
  kIntegerOfNothing = 1,
  kRealOfNothing = 2,
  kRealOfReal = 3,
  kRealOfTwoReals = 4,
  kRealOfRealAndInteger = 5,
  kOperator = 6,
  kIntegerOfReal = 7,
  kTextOfTextAndInteger = 8,
  kTextOfTextAndTwoIntegers = 9,
  kIntegerOfText = 10,
  kTextOfThreeTexts = 11,
};

// The code of an entry; the member in use is the one its CallKind names (none for a
// variable reference).
union FunctionHandler {
  const void* none = nullptr;
  std::int32_t (*integerOfNothing)();
  double (*realOfNothing)();
  double (*realOfReal)(double);
  double (*realOfTwoReals)(double, double);
  double (*realOfRealAndInteger)(double, std::int32_t);
  Value (Expression::*applyOperator)(std::int32_t, const Value&, const Value&);
  std::int32_t (*integerOfReal)(double);
  std::string (*textOfTextAndInteger)(const std::string&, std::int32_t);
  std::string (*textOfTextAndTwoIntegers)(const std::string&, std::int32_t, std::int32_t);
  std::int32_t (*integerOfText)(const std::string&);
  std::string (*textOfThreeTexts)(const std::string&, const std::string&, const std::string&);
};

struct FunctionEntry {
  std::int32_t arity = 0;     // operands taken from the operand stack, 0 to 3
  std::int32_t priority = 0;  // binding strength of an operator; 0 otherwise
  std::int32_t symbol = 0;    // operator: its character; variable: string-table index of its name
  std::int32_t callKind = kVariableReference;
  FunctionHandler handler;

  bool IsOperator(char c) const { return callKind == kOperator && symbol == c; }
};

struct Token {
  std::int32_t isOperand = 0;  // 1: `operand` holds a number or text literal; 0: `entry` is used
  Value operand;
  FunctionEntry entry;
};

// The tokens written one after another: a text operand as its text, another operand in
// the standard stream's default notation, an operator as its character, a variable as
// its name, a function as "[F<kind>]". Texts are looked up in the current string table.
std::string DumpTokens(const std::vector<Token>& tokens);
