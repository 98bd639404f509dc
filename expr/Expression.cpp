/*
 * Turns a formula text into a value. SetExpression checks and wraps the text, Tokenize splits it
 * into tokens, Compile orders them into a list of steps, and Run carries the steps out on an
 * operand stack, so an expression parsed once can run again with other variable values. The result
 * travels through the variables: the "=" step writes the target, and Evaluate or EvaluateFor reads
 * a variable afterwards. Steps keep addresses inside m_tokens and of variables, so a change of
 * m_tokens must be followed by Compile, and variables are overwritten in place, never removed.
 */
#include "expr/Expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <unordered_set>

#include "expr/ExpressionExcept.h"
#include "expr/NumberText.h"

namespace {

struct OperatorRow {
  char symbol;
  // A higher number binds tighter: 2*7%4 is taken as 2*(7%4), which gives 6.
  std::int32_t priority;
};

// Exactly the operator characters; "(" ")" "," are never applied, "," never becomes a
// token.
constexpr std::array<OperatorRow, 11> kOperators = {{
    {'^', 4},
    {'%', 3},
    {'*', 2},
    {'/', 2},
    {'+', 1},
    {'-', 1},
    {'&', 0},
    {'(', 0},
    {')', 0},
    {',', 0},
    {'=', -1},
}};

const OperatorRow* FindOperator(char c) {
  for (const OperatorRow& row : kOperators) {
    if (row.symbol == c) return &row;
  }
  return nullptr;
}

// Variables with a shortcut, searched linearly; an expression names few, and beyond
// these the ordered map answers.
constexpr std::size_t kShortcuts = 8;

bool IsOperatorChar(char c) { return FindOperator(c) != nullptr; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Digits and dots may follow the first letter of a name, so x1.5 is one name and not a name and a
// number.
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '.'; }
bool IsNumberChar(char c) { return IsDigit(c) || c == '.'; }

FunctionEntry OperatorEntry(const OperatorRow& row) {
  FunctionEntry entry;
  entry.arity = 2;
  entry.priority = row.priority;
  entry.symbol = static_cast<unsigned char>(row.symbol);
  entry.callKind = kOperator;
  entry.handler.applyOperator = &Expression::ApplyOperator;
  return entry;
}

Token EntryToken(const FunctionEntry& entry) {
  Token token;
  token.entry = entry;
  return token;
}

Token OperandToken(const Value& value) {
  Token token;
  token.isOperand = 1;
  token.operand = value;
  return token;
}

bool IsOperatorToken(const Token& token, char c) {
  return token.isOperand == 0 && token.entry.IsOperator(c);
}

std::uint32_t Intern(std::string_view text) { return CurrentStringTable()->Intern(text); }

std::size_t SkipNumberChars(const std::string& text, std::size_t at) {
  while (at < text.size() && IsNumberChar(text[at])) ++at;
  return at;
}

}  // namespace

Expression::Expression() {
  RegisterFunctions(m_functions);
  PushCurrentStringTable(&m_strings);
  // With no tokens yet, this leaves a single step that raises kStackUnbalanced, so a run before
  // SetExpression fails instead of doing nothing.
  Compile();
}

Expression::~Expression() { RemoveCurrentStringTable(&m_strings); }

// The checks on the text come before any member changes, so an expression refused by them leaves
// the former one ready to run. One that Tokenize refuses does not.
void Expression::SetExpression(const std::string& text) {
  std::string target = "ans";
  std::string part;
  std::size_t equals = 0;
  for (char c : text) {
    if (c == '=') {
      // For "b=2+3" the target becomes b and part restarts as "2+3"; for "=5" nothing stands
      // before the sign and the target stays ans.
      if (!part.empty()) target = part;
      part.clear();
      ++equals;
    } else {
      part += c;
    }
  }
  if (part.empty()) throw ExpressionExcept(ExprMessage::kEmptyExpression);
  if (equals > 1) throw ExpressionExcept(ExprMessage::kSeveralEquals);
  std::ptrdiff_t depth = 0;
  for (char c : part) {
    if (c == '(') ++depth;
    // The test below zero catches ")(", whose brackets are equal in number but in the wrong order.
    if (c == ')' && --depth < 0) throw ExpressionExcept(ExprMessage::kBracketsMismatch);
  }
  if (depth != 0) throw ExpressionExcept(ExprMessage::kBracketsMismatch);

  // The inner brackets let a leading sign follow an opening bracket, where MarkSigns looks for it,
  // and put an operator character after a name that ends the text. The outer ones make the last
  // closing bracket apply the "=".
  m_wrapped = "(" + target + "=(" + part + "))";
  m_target = target;
  auto defined = m_variables.find(m_target);
  // The target is also read as the left operand of "=", so it must exist before the first run.
  if (defined == m_variables.end()) {
    DefineVariable(m_target, Value::Number(0));
    defined = m_variables.find(m_target);
  }
  m_targetValue = &defined->second;
  m_tokens.clear();
  try {
    Tokenize();
  } catch (...) {
    // The old steps point at tokens that are gone, so the program is rebuilt from the empty list
    // and raises when run.
    m_tokens.clear();
    Compile();
    throw;
  }
  Compile();
}

void Expression::Tokenize() {
  m_unbound.clear();
  std::unordered_set<std::string> unbound;  // m_unbound as a set: inputs may name thousands
  // Per open function call (the bottom element stands for the whole expression): the
  // arguments still expected, and the bracket depth inside the call.
  std::vector<std::ptrdiff_t> arguments{1};
  std::vector<std::ptrdiff_t> depths{1};
  const std::string& text = m_wrapped;
  const FunctionEntry open = FindEntry("(");
  const FunctionEntry close = FindEntry(")");

  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (const OperatorRow* row = FindOperator(c)) {
      if (c == ',') {
        // A comma closes one argument and opens the next, so each argument is worked out in
        // brackets of its own.
        m_tokens.push_back(EntryToken(close));
        m_tokens.push_back(EntryToken(open));
        --arguments.back();
      } else {
        if (c == '(') ++depths.back();
        if (c == ')') {
          --depths.back();
          // The bottom element is never popped: surplus closing brackets (possible only
          // when quoted brackets balanced the check) are left to the evaluation, which
          // reports them.
          if (depths.back() == 0 && arguments.back() <= 1 && depths.size() > 1) {
            m_tokens.push_back(EntryToken(close));
            arguments.pop_back();
            depths.pop_back();
          }
        }
        m_tokens.push_back(EntryToken(OperatorEntry(*row)));
      }
      ++at;
    } else if (IsLetter(c)) {
      std::size_t end = at;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      const std::string name = text.substr(at, end - at);
      // The very next character decides: "(" makes a call, an operator character a variable, and
      // anything else, a space included, is an error.
      const char next = end < text.size() ? text[end] : '\0';
      if (next == '(') {
        const FunctionEntry function = FindEntry(name);
        // The call gets an outer pair of brackets whose closing one applies the function. With two
        // arguments, f(1,2) becomes ( f ( 1 ) ( 2 ) ). The depth starts at 0 because the call's
        // own "(" is read on the next turn.
        m_tokens.push_back(EntryToken(open));
        m_tokens.push_back(EntryToken(function));
        arguments.push_back(function.arity);
        depths.push_back(0);
      } else if (next != '\0' && IsOperatorChar(next)) {
        FunctionEntry variable;
        // For a variable, symbol is the index of its name in the string table; for an operator it
        // is the character. callKind tells which.
        variable.symbol = static_cast<std::int32_t>(Intern(name));
        variable.callKind = kVariableReference;
        m_tokens.push_back(EntryToken(open));
        m_tokens.push_back(EntryToken(variable));
        m_tokens.push_back(EntryToken(close));
        if (m_variables.find(name) == m_variables.end() && unbound.insert(name).second) {
          m_unbound.push_back(name);
        }
      } else {
        throw ExpressionExcept(ExprMessage::kVariableMisused, name);
      }
      at = end;
    } else if (IsNumberChar(c)) {
      std::size_t end = SkipNumberChars(text, at);
      if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        // An "e" right after a number is taken as an exponent: 2e5 and 2e-3 are read whole, while
        // 2exp(1) is refused at the "x".
        ++end;
        const char sign = end < text.size() ? text[end] : '\0';
        if (sign != '+' && sign != '-' && !IsNumberChar(sign)) {
          throw ExpressionExcept(ExprMessage::kBadNumericNotation);
        }
        end = SkipNumberChars(text, end + 1);
      }
      const std::string_view literal = std::string_view(text).substr(at, end - at);
      m_tokens.push_back(OperandToken(Value::Number(ReadLiteral(literal))));
      at = end;
    } else if (c == '"') {
      const std::size_t quote = text.find('"', at + 1);
      const std::size_t end = quote == std::string::npos ? text.size() : quote;
      m_tokens.push_back(
          OperandToken(Value::Text(Intern(std::string_view(text).substr(at + 1, end - at - 1)))));
      at = quote == std::string::npos ? end : end + 1;
    } else {
      ++at;
    }
  }
  // A call with too few arguments is never popped: f(1,2) with arity 3 reaches its closing bracket
  // with 2 still expected. Surplus arguments pass here and stay as operands for Compile to count.
  if (arguments.size() > 1 || depths.size() > 1) {
    throw ExpressionExcept(ExprMessage::kArgumentCount, {}, DumpTokens(m_tokens));
  }
  MarkSigns();
}

// A "+" or "-" right after an opening bracket is a sign: it gets a 0 as its left operand.
void Expression::MarkSigns() {
  std::vector<Token> marked;
  marked.reserve(m_tokens.size() + m_tokens.size() / 4);
  bool afterOpen = false;
  for (const Token& token : m_tokens) {
    if (afterOpen && (IsOperatorToken(token, '+') || IsOperatorToken(token, '-'))) {
      // The sign remains an ordinary operator with its own priority, so -2^2 becomes 0-2^2, which
      // is -4. As a comma has already become two brackets, the sign in f(1,-2) is found too.
      marked.push_back(OperandToken(Value::Number(0)));
    }
    afterOpen = IsOperatorToken(token, '(');
    marked.push_back(token);
  }
  m_tokens.swap(marked);
}

// An operator is recognised by the first character alone. Function names are compared in lower
// case, so the keys of m_functions must be lower case; variable names keep their case.
FunctionEntry Expression::FindEntry(std::string_view name) const {
  if (name.empty()) throw ExpressionExcept(ExprMessage::kNoHandler);
  if (const OperatorRow* row = FindOperator(name.front())) return OperatorEntry(*row);
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  auto it = m_functions.find(lower);
  if (it == m_functions.end()) throw ExpressionExcept(ExprMessage::kUnknownFunction, name);
  return it->second;
}

Value Expression::Evaluate() {
  // "ans" is looked up once: variables are never removed, so its node stays.
  if (m_ans == nullptr) {
    auto it = m_variables.find(std::string_view("ans"));
    if (it == m_variables.end()) throw ExpressionExcept(ExprMessage::kVariableMissing, "ans");
    m_ans = &it->second;
  }
  // When the expression assigns to another variable, ans is not written and keeps its earlier
  // value; EvaluateFor reads the other one.
  Run();
  return Observed(*m_ans);
}

Value Expression::EvaluateFor(const std::string& name) {
  auto result = m_variables.find(name);
  // Checked before the run, so an unknown name is reported before anything is assigned.
  if (result == m_variables.end()) throw ExpressionExcept(ExprMessage::kVariableMissing, name);
  Run();
  return Observed(result->second);
}

Value Expression::Observed(const Value& value) {
  if (!value.held) return value;
  return Value::Text(CurrentStringTable()->IndexOfHeld(value.text));
}

// Walks the token list as the two-stack evaluation does, with only the height of the
// operand stack for operands, and writes down what that evaluation would do.
void Expression::Compile() {
  m_program.clear();
  std::vector<const FunctionEntry*> operators;
  std::size_t operands = 0;
  std::size_t deepest = 0;
  // The error becomes the last step instead of being thrown here, so that an error in an earlier
  // step, such as a division by zero, is reported first.
  const auto raise = [this](ExprMessage message) {
    Step step;
    step.kind = Step::kRaise;
    step.message = message;
    m_program.push_back(step);
  };
  // Returns false where the application raises before any value is looked at.
  const auto apply = [&]() {
    const FunctionEntry& entry = *operators.back();
    const auto arity = static_cast<std::size_t>(entry.arity);
    // Run and Apply index down from the top of the stack without checking its height; this test is
    // what allows it.
    if (entry.arity < 0 || operands < arity) {
      raise(ExprMessage::kBadExpression);
      return false;
    }
    // This relies on the order of the enumerators: a new call kind must lie between these two, and
    // needs a case in Apply.
    if (entry.callKind < kVariableReference || entry.callKind > kTextOfThreeTexts) {
      raise(ExprMessage::kUnrecognisedOperator);
      return false;
    }
    Step step;
    step.entry = &entry;
    if (entry.callKind == kVariableReference && arity == 0) {
      step.kind = Step::kVariable;
    } else if (entry.callKind == kOperator && arity == 2 &&
               entry.handler.applyOperator == &Expression::ApplyOperator) {
      step.kind = Step::kOperator;
    } else {
      step.kind = Step::kApply;
    }
    m_program.push_back(step);
    // With arity 2 a height of 3 becomes 2; with arity 0 it grows by one, which is why deepest is
    // updated here as well.
    operands = operands - arity + 1;
    deepest = std::max(deepest, operands);
    operators.pop_back();
    return true;
  };
  for (const Token& token : m_tokens) {
    if (token.isOperand != 0) {
      Step step;
      step.kind = Step::kPush;
      step.operand = &token.operand;
      m_program.push_back(step);
      deepest = std::max(deepest, ++operands);
    } else if (token.entry.IsOperator('(')) {
      operators.push_back(&token.entry);
    } else if (token.entry.IsOperator(')')) {
      // Tokenize gives variables and calls their own brackets, so this loop is where they are
      // applied, along with the operators still waiting inside the pair.
      while (!operators.empty() && !operators.back()->IsOperator('(')) {
        if (!apply()) return;
      }
      if (operators.empty()) return raise(ExprMessage::kBracketsMismatch);
      operators.pop_back();
    } else {
      const std::int32_t priority = token.entry.priority;
      // Equal priorities are applied from the left: 8-3-2 gives 3, and 2^3^2 is (2^3)^2, which
      // gives 64.
      while (!operators.empty() && !operators.back()->IsOperator('(') &&
             operators.back()->priority >= priority) {
        if (!apply()) return;
      }
      operators.push_back(&token.entry);
    }
  }
  // A complete expression leaves just the assigned value; an empty token list, with height 0, ends
  // here too.
  if (operands != 1 || !operators.empty()) return raise(ExprMessage::kStackUnbalanced);
  m_operands.reserve(deepest);
}

void Expression::Run() {
  m_operands.clear();
  try {
    for (Step& step : m_program) {
      switch (step.kind) {
        case Step::kPush:
          m_operands.push_back(*step.operand);
          break;
        case Step::kVariable: {
          // Looked up at the first run, not in Compile, because the variable may get its value in
          // between. Later runs reuse the address.
          if (step.variable == nullptr) {
            const auto name = static_cast<std::uint32_t>(step.entry->symbol);
            step.variable = FindVariable(name);
            if (step.variable == nullptr) {
              throw ExpressionExcept(ExprMessage::kVariableUndefined,
                                     CurrentStringTable()->Text(name));
            }
          }
          m_operands.push_back(*step.variable);
          break;
        }
        case Step::kOperator: {
          Value* a = m_operands.data() + (m_operands.size() - 2);
          const Value result = ApplyOperator(step.entry->symbol, a[0], a[1]);
          m_operands.pop_back();
          m_operands.back() = result;
          break;
        }
        case Step::kApply:
          Apply(*step.entry);
          break;
        case Step::kRaise:
          // This call throws, adding the token dump to the message; the other messages go on to
          // the throw below.
          if (step.message == ExprMessage::kStackUnbalanced) RaiseUnbalanced();
          throw ExpressionExcept(step.message);
      }
    }
  } catch (...) {
    // Operands left by a failed step are dropped, so none stay behind after the error.
    m_operands.clear();
    throw;
  }
  m_operands.clear();
}

// Needs the entry's operands on the stack, as Compile() arranged.
void Expression::Apply(const FunctionEntry& entry) {
  const auto arity = static_cast<std::size_t>(entry.arity);
  // a[0] is the leftmost argument, as operands were pushed in reading order.
  const Value* a = m_operands.data() + (m_operands.size() - arity);
  const FunctionHandler& f = entry.handler;
  Value result;
  // Arguments are converted strictly left to right, so that the first bad one is reported.
  switch (entry.callKind) {
    case kVariableReference: {
      const auto name = static_cast<std::uint32_t>(entry.symbol);
      const Value* variable = FindVariable(name);
      if (variable == nullptr) {
        throw ExpressionExcept(ExprMessage::kVariableUndefined, CurrentStringTable()->Text(name));
      }
      result = *variable;
      break;
    }
    case kIntegerOfNothing:
      result = Value::Integer(f.integerOfNothing());
      break;
    case kRealOfNothing:
      result = Value::Number(f.realOfNothing());
      break;
    case kRealOfReal:
      result = Value::Number(f.realOfReal(ToNumber(a[0])));
      break;
    case kRealOfTwoReals: {
      const double x = ToNumber(a[0]);
      const double y = ToNumber(a[1]);
      result = Value::Number(f.realOfTwoReals(x, y));
      break;
    }
    case kRealOfRealAndInteger: {
      const double x = ToNumber(a[0]);
      const std::int32_t n = RoundToInt(a[1]);
      result = Value::Number(f.realOfRealAndInteger(x, n));
      break;
    }
    case kOperator:
      result = (this->*f.applyOperator)(entry.symbol, a[0], a[1]);
      break;
    case kIntegerOfReal:
      result = Value::Integer(f.integerOfReal(ToNumber(a[0])));
      break;
    case kTextOfTextAndInteger: {
      const std::string s = ToText(a[0]);
      const std::int32_t n = RoundToInt(a[1]);
      result = Value::Text(Intern(f.textOfTextAndInteger(s, n)));
      break;
    }
    case kTextOfTextAndTwoIntegers: {
      const std::string s = ToText(a[0]);
      const std::int32_t n = RoundToInt(a[1]);
      const std::int32_t m = RoundToInt(a[2]);
      result = Value::Text(Intern(f.textOfTextAndTwoIntegers(s, n, m)));
      break;
    }
    case kIntegerOfText:
      result = Value::Integer(f.integerOfText(ToText(a[0])));
      break;
    case kTextOfThreeTexts: {
      const std::string s = ToText(a[0]);
      const std::string t = ToText(a[1]);
      const std::string u = ToText(a[2]);
      result = Value::Text(Intern(f.textOfThreeTexts(s, t, u)));
      break;
    }
    default:
      throw ExpressionExcept(ExprMessage::kUnrecognisedOperator);
  }
  if (arity == 0) {
    m_operands.push_back(result);
  } else {
    // With three arguments on a stack of five, the height becomes 3 and the result replaces the
    // first argument. Without arguments there is no slot to reuse, hence the push above.
    m_operands.resize(m_operands.size() - arity + 1);
    m_operands.back() = result;
  }
}

Value* Expression::FindVariable(std::uint32_t nameIndex) {
  CStringTable* table = CurrentStringTable();
  if (!table->Holds(nameIndex)) throw ExpressionExcept(ExprMessage::kBadExpression);
  auto it = m_variables.find(table->Text(nameIndex));
  if (it == m_variables.end()) return nullptr;
  return &it->second;
}

void Expression::RaiseUnbalanced() const {
  throw ExpressionExcept(ExprMessage::kStackUnbalanced, {}, DumpTokens(m_tokens));
}

Value Expression::ApplyOperator(std::int32_t symbol, const Value& left, const Value& right) {
  switch (symbol) {
    case '+': {
      // The left operand is converted in its own statement because C++ does not fix the order
      // within a sum; a bad left operand is thus reported first.
      const double l = ToNumber(left);
      return Value::Number(l + ToNumber(right));
    }
    case '-': {
      const double l = ToNumber(left);
      return Value::Number(l - ToNumber(right));
    }
    case '*': {
      const double l = ToNumber(left);
      return Value::Number(l * ToNumber(right));
    }
    case '/': {
      const double l = ToNumber(left);
      const double r = ToNumber(right);
      // Tested after both conversions, so an operand that cannot be converted is reported ahead of
      // a zero divisor.
      if (r == 0) throw ExpressionExcept(ExprMessage::kDivisionByZero);
      return Value::Number(l / r);
    }
    case '%': {
      const double l = ToNumber(left);
      // The result takes the sign of the left operand and may have a fraction: -7%3 gives -1 and
      // 5.5%2 gives 1.5.
      return Value::Number(std::fmod(l, ToNumber(right)));
    }
    case '^': {
      const double l = ToNumber(left);
      return Value::Number(std::pow(l, ToNumber(right)));
    }
    case '&': {
      std::string joined = ToText(left);
      joined += ToText(right);
      return Value::Text(Intern(joined));
    }
    // The left operand, the target's former value, is not used. The assigned value is also
    // returned, as the one operand that must remain at the end.
    case '=': {
      const Value assigned = right;
      if (m_targetValue == nullptr) m_targetValue = &m_variables[m_target];
      *m_targetValue = assigned;
      return assigned;
    }
    default:
      throw ExpressionExcept(ExprMessage::kUnknownOperator);
  }
}

void Expression::DefineVariable(const std::string& name, const Value& value) {
  m_unbound.erase(std::remove(m_unbound.begin(), m_unbound.end(), name), m_unbound.end());
  // An existing variable is overwritten where it stands, which keeps the addresses held in steps,
  // m_ans, m_targetValue and m_setVariables valid.
  m_variables.insert_or_assign(name, value);
}

Value& Expression::BoundVariable(const std::string& name) {
  for (const auto& [known, variable] : m_setVariables) {
    if (known == name) return *variable;
  }
  if (auto it = m_variables.find(name); it != m_variables.end()) {
    if (m_setVariables.size() < kShortcuts) m_setVariables.emplace_back(name, &it->second);
    return it->second;
  }
  // After "a+b" both names can be set although neither has a value yet; a name that is neither
  // known nor used by the expression is refused.
  if (std::find(m_unbound.begin(), m_unbound.end(), name) != m_unbound.end()) {
    DefineVariable(name, Value());
    return m_variables.find(name)->second;
  }
  throw ExpressionExcept(ExprMessage::kVariableUndefined, name);
}

void Expression::SetVariable(const std::string& name, const Value& value) {
  BoundVariable(name) = value;
}

void Expression::SetVariableNumber(const std::string& name, double x) {
  BoundVariable(name) = Value::Number(x);
}

// The variable gets a held value, which Observed exchanges for an index from IndexOfHeld when it
// is returned as a result.
void Expression::SetVariableText(const std::string& name, std::string_view text) {
  // Held before the name is checked, as the text was interned before: a failing call
  // still adds it.
  const std::uint32_t hold = CurrentStringTable()->Hold(text);
  // Written in place: a value built in memory and copied whole stalls on its halves.
  BoundVariable(name) = Value::Held(hold);
}
