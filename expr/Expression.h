// The expression engine: one line of calculator input, set once and evaluated any number
// of times with new variable values.
//
// Use: construct -> SetExpression -> UnboundVariables -> per row, SetVariableText or
// SetVariableNumber for every unbound name, then Evaluate -> destroy. Only the most
// recently constructed live engine may be used (its string table is the current one).
// Every failure is an ExpressionExcept.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "expr/ExpressionExcept.h"
#include "expr/FunctionLibrary.h"
#include "expr/StringTable.h"
#include "expr/Token.h"
#include "expr/Value.h"

class Expression {
 public:
  // Fills the function table and makes this engine's string table the current one.
  Expression();
  // Makes current again the table that was current at construction.
  ~Expression();
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;

  // Splits `text` at "=" into target variable ("ans" unless named) and expression, checks
  // it, and tokenizes it. Raises "表达式不能为空", "有多个等于符号" or "括号不匹配"
  // leaving everything unchanged; raises "变量%s使用不正确", "数值表示有误",
  // "未知函数%s", "数字错误" or "参数个数不匹配" + token dump leaving the token list
  // empty, the target defined and the unbound names collected so far.
  void SetExpression(const std::string& text);

  // The operator entry of a name starting with an operator character, else the function
  // of that name (case-insensitive). Raises "得到处理器失败" for an empty name and
  // "未知函数%s" for an unknown one.
  FunctionEntry FindEntry(std::string_view name) const;

  // EvaluateFor("ans").
  Value Evaluate();
  // Runs the token list and returns the value of variable `name` afterwards. Raises
  // "变量%s不存在" when `name` is no variable, before evaluating; any failure of the
  // evaluation leaves both stacks empty and assignments already made in place.
  Value EvaluateFor(const std::string& name);

  // The operator handler: "+ - * / % ^" on numbers, "&" on texts, "=" assigns `right` to
  // the target variable and returns it. Raises "除零异常" for "/" by 0 and "未知操作符"
  // for any other symbol.
  Value ApplyOperator(std::int32_t symbol, const Value& left, const Value& right);

  // Removes `name` from the unbound names and sets it. Never fails.
  void DefineVariable(const std::string& name, const Value& value);
  // Overwrites a variable, or defines an unbound name; raises "变量%s未定义" otherwise.
  void SetVariable(const std::string& name, const Value& value);
  void SetVariableNumber(const std::string& name, double x);
  // Sets the variable to `text` as a text value. The text is held (CStringTable::Hold),
  // not searched for: it is interned only once something asks for an index, so the
  // string table and every index it gives stay as if it had been interned here.
  void SetVariableText(const std::string& name, std::string_view text);
  // Names the last SetExpression met that were no variables then, in order of first
  // appearance.
  std::vector<std::string> UnboundVariables() const { return m_unbound; }

  const std::vector<Token>& Tokens() const { return m_tokens; }
  const std::string& WrappedExpression() const { return m_wrapped; }
  const std::string& TargetName() const { return m_target; }

 private:
  // One action of a run. Which entries are applied when, and where a run must fail
  // whatever the values, follow from the token list alone, so they are worked out once
  // per token list; a run then only executes the steps.
  struct Step {
    enum Kind : std::uint8_t {
      kPush,      // `operand` onto the operand stack
      kVariable,  // the variable `entry` names; `variable` caches its value's node
      kOperator,  // ApplyOperator on the top two operands
      kApply,     // any other entry
      kRaise,     // `message`, the structural fault the run reaches here
    };
    Kind kind = kRaise;
    ExprMessage message = ExprMessage::kStackUnbalanced;
    const Value* operand = nullptr;
    const FunctionEntry* entry = nullptr;
    Value* variable = nullptr;
  };

  void Tokenize();
  void Compile();
  void Run();
  void MarkSigns();
  void Apply(const FunctionEntry& entry);
  void RaiseUnbalanced() const;
  // `value` as the engine hands it out: a held text as the index of its entry.
  Value Observed(const Value& value);
  Value* FindVariable(std::uint32_t nameIndex);
  // The variable that setting `name` overwrites, defining it if it is unbound; raises
  // "变量%s未定义" for any other name.
  Value& BoundVariable(const std::string& name);

  std::vector<Step> m_program;  // steps of m_tokens, pointing into it
  std::vector<Value> m_operands;
  std::vector<Token> m_tokens;
  CStringTable m_strings;
  std::map<std::string, Value, std::less<>> m_variables;
  std::vector<std::string> m_unbound;
  FunctionTable m_functions;
  std::string m_wrapped;
  std::string m_target;

  // Shortcuts into m_variables, whose nodes never move or go away (the steps' caches
  // rely on that too): the target's value, that of "ans", and those of the variables
  // bound so far by their name.
  Value* m_targetValue = nullptr;
  Value* m_ans = nullptr;
  std::vector<std::pair<std::string, Value*>> m_setVariables;  // by name, as bound so far
};
