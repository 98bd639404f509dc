#include "calc/DrawingCalculation.h"

#include <cstddef>
#include <map>
#include <vector>

#include "calc/ResultWriters.h"
#include "common/SystemText.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"
#include "expr/Expression.h"
#include "host/DecimalText.h"

namespace {

// The name of the row-number variable, exactly.
constexpr char kRowNumber[] = "i";

// Without variables: one value, or one evaluation per selected text.
void RunWithoutVariables(Expression& engine, bool usesRowNumber) {
  OutputValue([&](std::size_t row) {
    if (usesRowNumber) engine.SetVariableNumber(kRowNumber, static_cast<double>(row));
    return DisplayText(engine.Evaluate());
  });
}

// With variables: selections first, then every row, then the writing.
void RunWithVariables(Expression& engine, const std::vector<std::string>& names,
                      bool usesRowNumber) {
  std::vector<CDTextArray> columns;
  columns.reserve(names.size());
  std::size_t rows = 0;
  for (std::size_t j = 0; j < names.size(); ++j) {
    PromptWithName(SysText(u8"请选择变量%s的值："), names[j]);
    CDTextArray texts = SelectTexts();
    if (texts.empty()) {
      PromptWithName(SysText(u8"为变量%s赋值失败。\n"), names[j]);
      return;
    }
    if (j == 0) rows = texts.size();
    if (texts.size() != rows) {
      PromptWithName(SysText(u8"变量%s长度不匹配。\n"), names[j]);
      return;
    }
    OrderTexts(texts);
    columns.push_back(std::move(texts));
  }

  std::vector<std::string> results;
  results.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    if (usesRowNumber) engine.SetVariableNumber(kRowNumber, static_cast<double>(r));
    for (std::size_t j = 0; j < names.size(); ++j)
      engine.SetVariableText(names[j], columns[j][r].m_text);
    results.push_back(DisplayText(engine.Evaluate()));
  }
  OutputResults(results, columns.back());
}

}  // namespace

void RunDrawingCalculation(const std::string& line) {
  if (line.empty()) return;
  Expression engine;
  engine.SetExpression(line);
  std::vector<std::string> names;
  bool usesRowNumber = false;
  for (const std::string& name : engine.UnboundVariables()) {
    if (name == kRowNumber) {
      usesRowNumber = true;
    } else {
      names.push_back(name);
    }
  }
  if (names.empty()) {
    RunWithoutVariables(engine, usesRowNumber);
  } else {
    RunWithVariables(engine, names, usesRowNumber);
  }
}
