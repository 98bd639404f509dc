#include "tools/QuantityTable.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "common/SystemText.h"
#include "common/TextHelpers.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"
#include "expr/Expression.h"
#include "expr/ExpressionExcept.h"
#include "expr/NumberText.h"
#include "host/DecimalText.h"
#include "host/DocData.h"

namespace {

// Selects and orders one column after its prompt; empty when its count is not `rows`
// (any count when `rows` is 0).
CDTextArray SelectColumn(const char8_t* prompt, std::size_t rows) {
  PromptMessage(SysText(prompt));
  CDTextArray column = SelectTexts();
  if (rows != 0 && column.size() != rows) return {};
  OrderTexts(column);
  return column;
}

void SetDecimalPlaces(int places) { CurrentDocData().m_decimalPlaces = places; }

// Writes `expression` evaluated for each row into `targets`, `bind` setting the row's
// variables first.
template <typename Bind>
void FillColumn(Expression& engine, const char* expression, CDTextArray& targets, Bind bind) {
  engine.SetExpression(expression);
  for (std::size_t row = 0; row < targets.size(); ++row) {
    bind(row);
    targets[row].m_text = DisplayText(engine.Evaluate());
    targets[row].WriteBack();
  }
}

// Rows whose diameter has no unit weight would weigh nothing without a word; they are
// counted and the first three diameters named.
void NoteDiametersWithoutWeight(const Expression& engine, const CDTextArray& diameters) {
  const FunctionEntry kg = engine.FindEntry("kg");
  std::size_t count = 0;
  std::string named;
  for (const CDText& diameter : diameters) {
    if (kg.handler.realOfReal(ReadNumber(NumberChars(diameter.m_text))) != 0.0) continue;
    if (++count <= 3) named += (count > 1 ? SysText(u8"、") : std::string()) + diameter.m_text;
  }
  if (count == 0) return;
  PromptMessage(SysText(u8"\n注意：") + std::to_string(count) + SysText(u8"行直径无单位重量：") +
                named + "\n");
}

void RunQuantityTable(Expression& engine) {
  CDTextArray diameters = SelectColumn(u8"\n已启用数量表算量命令。请选择钢筋直径：", 0);
  const std::size_t rows = diameters.size();
  if (rows == 0) return;
  CDTextArray lengths = SelectColumn(u8"请选择单根长：", rows);
  if (lengths.empty()) return;
  CDTextArray counts = SelectColumn(u8"请选择根数：", rows);
  if (counts.empty()) return;
  CDTextArray totalLengths = SelectColumn(u8"请选择共长：", rows);
  if (totalLengths.empty()) return;

  SetDecimalPlaces(2);
  FillColumn(engine, "a*b/1000", totalLengths, [&](std::size_t row) {
    engine.SetVariableText("a", NumberChars(lengths[row].m_text));
    engine.SetVariableText("b", NumberChars(counts[row].m_text));
  });

  CDTextArray weights = SelectColumn(u8"请选择共重列：", rows);
  if (weights.empty()) return;
  SetDecimalPlaces(1);
  FillColumn(engine, "kg(r)*a", weights, [&](std::size_t row) {
    engine.SetVariableText("a", NumberChars(totalLengths[row].m_text));
    engine.SetVariableText("r", NumberChars(diameters[row].m_text));
  });
  NoteDiametersWithoutWeight(engine, diameters);

  // By the whole diameter text, each group's weights added in row order: the same sums
  // as a scan of the later rows from each group's first row.
  std::map<std::string, double> groups;
  for (std::size_t row = 0; row < rows; ++row) {
    groups[diameters[row].m_text] += ReadNumber(NumberChars(weights[row].m_text));
  }

  CDTextArray totals = SelectColumn(u8"请选择合计列：", 0);
  SetDecimalPlaces(0);
  std::vector<std::string> results;
  if (totals.size() == groups.size()) {
    for (const auto& [diameter, sum] : groups)
      results.push_back(diameter + ":" + FormatDecimals(sum));
  } else if (totals.size() == 2 * groups.size()) {
    for (const auto& [diameter, sum] : groups) {
      results.push_back(diameter + ":");
      results.push_back(FormatDecimals(sum));
    }
  } else {
    return;
  }
  for (std::size_t k = 0; k < results.size(); ++k) {
    totals[k].m_text = results[k];
    totals[k].WriteBack();
  }
}

}  // namespace

void QuantityTable() {
  Expression engine;
  try {
    RunQuantityTable(engine);
  } catch (const ExpressionExcept& e) {
    PromptMessage(e.Message());
  }
}
