// Shared helpers of the engine's tests.
#pragma once

#include <functional>
#include <string>

#include "common/SystemText.h"
#include "expr/Expression.h"
#include "expr/ExpressionExcept.h"

// The message `action` raises, or "(no error)" when it raises none.
inline std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ExpressionExcept& e) {
    return e.Message();
  }
  return "(no error)";
}

// The narrow text of a UTF-8 message, as the engine holds it.
inline std::string Narrow(std::u8string_view utf8) { return SysText(utf8); }

inline Value SetAndEvaluate(Expression& engine, const std::string& input) {
  engine.SetExpression(input);
  return engine.Evaluate();
}
