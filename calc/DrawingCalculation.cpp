#include "calc/DrawingCalculation.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calc/ResultWriters.h"
#include "common/RadixSort.h"
#include "common/SystemText.h"
#include "common/TextList.h"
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
// in selection order, held compactly, and is read through its order, which spares moving
// every text.
void RunWithVariables(Expression& engine, const std::vector<std::string>& names,
                      bool usesRowNumber) {
  std::vector<CTextColumn> columns;
  std::vector<std::vector<CSortKey>> orders;
  columns.reserve(names.size());
  orders.reserve(names.size());
  std::size_t rows = 0;
  for (std::size_t j = 0; j < names.size(); ++j) {
    PromptWithName(SysText(u8"请选择变量%s的值："), names[j]);
    CTextColumn column = SelectTextColumn();
    const std::size_t count = column.m_ids.size();
    if (count == 0) {
      PromptWithName(SysText(u8"为变量%s赋值失败。\n"), names[j]);
      return;
    }
    if (j == 0) rows = count;
    if (count != rows) {
      PromptWithName(SysText(u8"变量%s长度不匹配。\n"), names[j]);
      return;
    }
    OrderOfColumn(column, orders.emplace_back());
    columns.push_back(std::move(column));
  }

  // In auto mode each source text receives the result of its own row, so a row's result
  // takes the place of its text of the last column, which no later row reads; the other
  // modes take the results in row order.
  const bool bySource = CurrentOutputMode() == OutputMode::kAuto;
  CTextColumn& sources = columns.back();
  const std::vector<CSortKey>& sourceOrder = orders.back();
  std::vector<std::string> inRowOrder;
  if (!bySource) inRowOrder.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    // The rows' texts lie at random in their columns: the ones ahead are fetched early.
    constexpr std::size_t kAhead = 16;
    if (r + kAhead < rows) {
      for (std::size_t j = 0; j < names.size(); ++j)
        __builtin_prefetch(columns[j].m_texts.SlotOf(orders[j][r + kAhead].m_place));
    }
    if (usesRowNumber) engine.SetVariableNumber(kRowNumber, static_cast<double>(r));
    for (std::size_t j = 0; j < names.size(); ++j)
      engine.SetVariableText(names[j], columns[j].m_texts.At(orders[j][r].m_place));
    std::string result = DisplayText(engine.Evaluate());
    if (!bySource) {
      inRowOrder.push_back(std::move(result));
      continue;
    }
    // A result that is already the text's content is not set, so that the text keeps its
    // string, as a wrapper's write keeps it.
    const std::size_t place = sourceOrder[r].m_place;
    if (result == sources.m_texts.At(place)) {
      sources.m_texts.SetNone(place);
    } else {
      sources.m_texts.Set(place, result);
    }
  }
  if (bySource) {
    WriteResultsToSources(sources.m_texts, sources.m_ids);
    return;
  }
  std::vector<AcDbObjectId> ids;
  ids.reserve(rows);
  for (const CSortKey& key : sourceOrder) ids.push_back(sources.m_ids[key.m_place]);
  OutputResultsElsewhere(inRowOrder, ids);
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
