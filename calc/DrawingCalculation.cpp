#include "calc/DrawingCalculation.h"

#include <cstddef>
#include <map>
#include <vector>

#include "calc/ResultWriters.h"
#include "common/RadixSort.h"
#include "common/SystemText.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"
#include "expr/Expression.h"
#include "host/DecimalText.h"
#include "host/DocData.h"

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

// With variables: selections first, then every row, then the writing. Each column stays
// in selection order and is read through its order, which spares moving every text.
void RunWithVariables(Expression& engine, const std::vector<std::string>& names,
                      bool usesRowNumber) {
  std::vector<CDTextArray> columns;
  std::vector<std::vector<CSortKey>> orders;
  columns.reserve(names.size());
  orders.reserve(names.size());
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
    OrderOfTexts(texts, orders.emplace_back());
    columns.push_back(std::move(texts));
  }

  // In auto mode each source text receives the result of its own row, so the results can
  // stay by the last column's selection order; the other modes take them in row order.
  const bool bySource = CurrentOutputMode() == OutputMode::kAuto;
  const std::vector<CSortKey>& sourceOrder = orders.back();
  std::vector<std::string> results(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    // The rows' texts lie at random in their columns: the ones ahead are fetched early.
    constexpr std::size_t kAhead = 16;
    if (r + kAhead < rows) {
      for (std::size_t j = 0; j < names.size(); ++j) {
        // A short string is held inside its wrapper, which may straddle two cache lines.
        const char* ahead =
            reinterpret_cast<const char*>(&columns[j][orders[j][r + kAhead].m_place].m_text);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + sizeof(std::string) - 1);
      }
      if (bySource) __builtin_prefetch(&results[sourceOrder[r + kAhead].m_place], 1);
    }
    if (usesRowNumber) engine.SetVariableNumber(kRowNumber, static_cast<double>(r));
    for (std::size_t j = 0; j < names.size(); ++j)
      engine.SetVariableText(names[j], columns[j][orders[j][r].m_place].m_text);
    results[bySource ? sourceOrder[r].m_place : r] = DisplayText(engine.Evaluate());
  }
  if (!bySource) OrderTexts(columns.back());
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
