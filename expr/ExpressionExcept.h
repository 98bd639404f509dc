// The one exception of the expression engine and the table of its messages.
#pragma once

#include <string>
#include <string_view>

// Every message the engine raises. The order of this list is the order of the text
// table in ExpressionExcept.cpp; keep the two in step.
enum class ExprMessage {
  kEmptyExpression,       // 表达式不能为空
  kSeveralEquals,         // 有多个等于符号
  kBracketsMismatch,      // 括号不匹配
  kVariableMisused,       // 变量%s使用不正确
  kBadNumericNotation,    // 数值表示有误
  kUnknownFunction,       // 未知函数%s
  kNoHandler,             // 得到处理器失败
  kArgumentCount,         // 参数个数不匹配 (+ token dump)
  kStackUnbalanced,       // 清栈不平衡 (+ token dump)
  kBadExpression,         // 表达式有误
  kUnrecognisedOperator,  // 有无法识别的操作符或者函数
  kUnknownOperator,       // 未知操作符
  kDivisionByZero,        // 除零异常
  kVariableUndefined,     // 变量%s未定义
  kVariableMissing,       // 变量%s不存在
  kUnknownArgumentType,   // 参数类型未知
  kNumberError,           // 数字错误
  kLnDomain,              // ln()的参数不能为负或零。
  kLogDomain,             // log()的参数不能为负或零。
  kLog10Domain,           // log10()的参数不能为负或零。
  kSqrtDomain,            // sqrt()的参数不能为负。
  kFactDomain,            // fact()的参数不能小于零。
  kLeftCount,             // left()的第二个参数不能小于或等于零。
  kRightCount,            // right()的第二个参数不能小于或等于零。
  kMidCount,              // mid()的第三个参数不能小于或等于零。
};

// The message's narrow text (ANSI code page), with "%s" still in it where it has one.
const std::string& MessageText(ExprMessage message);

class ExpressionExcept {
 public:
  explicit ExpressionExcept(std::string message) : m_message(std::move(message)) {}
  // The message; where it names a variable or function, the first "%s" is replaced by
  // `name`, and `suffix` (the token dump) is appended.
  explicit ExpressionExcept(ExprMessage message, std::string_view name = {},
                            std::string_view suffix = {});

  const std::string& Message() const { return m_message; }

 private:
  std::string m_message;
};
