// SetExpression and Evaluate on arbitrary bytes. The first line is the expression; the
// following lines are the texts bound, in turn, to its unbound variables, one row per
// evaluation. Only ExpressionExcept may come out of the engine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "expr/Expression.h"
#include "expr/ExpressionExcept.h"

namespace {

std::vector<std::string> Lines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  return lines;
}

void Use(const Value& value) {
  try {
    ToText(value);
  } catch (const ExpressionExcept&) {
  }
  try {
    ToNumber(value);
  } catch (const ExpressionExcept&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = Lines(data, size);
  Expression engine;
  try {
    engine.SetExpression(lines[0]);
  } catch (const ExpressionExcept&) {
    return 0;
  }
  const std::vector<std::string> names = engine.UnboundVariables();
  std::size_t next = 1;
  for (int row = 0; row < 3; ++row) {
    try {
      for (const std::string& name : names) {
        engine.SetVariableText(name, next < lines.size() ? lines[next++] : std::string("1"));
      }
      Use(engine.Evaluate());
    } catch (const ExpressionExcept&) {
    }
    if (row == 1) {
      // A second engine built and destroyed while the first is in use.
      Expression nested;
      try {
        nested.SetExpression(lines[0]);
        Use(nested.EvaluateFor(nested.TargetName()));
      } catch (const ExpressionExcept&) {
      }
    }
  }
  try {
    Use(engine.EvaluateFor(engine.TargetName()));
  } catch (const ExpressionExcept&) {
  }
  return 0;
}
