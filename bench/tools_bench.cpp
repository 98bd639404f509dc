// The drafting tools over large schedules in the real host, each run from its first
// prompt to its last write, the selections made by windows through the prompts:
// - stb over n rows (six window selections, ordering, both expressions, grouping by six
//   diameters, writing lengths, weights and totals);
// - sum over n texts in output mode modify, the total written into one text;
// - ssum over n rows with 1000 distinct index texts in output mode modify, the 1000 lines
//   written into 1000 texts.
// The texts of all columns are made in one shuffled order, so that neither the selection
// order nor the drawing order is the row order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "host/DocData.h"
#include "tools/QuantityTable.h"
#include "tools/Sums.h"

namespace {

using bench_host::Feed;
using bench_host::FreshDrawing;
using bench_host::Window;

constexpr double kRowPitch = 2.0;
constexpr double kColumnPitch = 10.0;

// A column of the drawing: its texts by row.
using ColumnText = std::function<std::wstring(long row)>;

// A fresh drawing with the columns at x = 0, 10, 20 ..., row k at y = -2k, `rows[c]` rows
// in column c; modify mode, arrangement auto.
void MakeDrawing(const std::vector<ColumnText>& columns, const std::vector<long>& rows) {
  AcDbDatabase* db = FreshDrawing();
  std::vector<std::pair<long, std::size_t>> order;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    for (long k = 0; k < rows[c]; ++k) order.emplace_back(k, c);
  }
  std::shuffle(order.begin(), order.end(), std::mt19937(12345));
  AcDbBlockTableRecord* space = nullptr;
  acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite);
  for (const auto& [k, c] : order) {
    const std::wstring content = columns[c](k);
    const AcGePoint3d at(kColumnPitch * static_cast<double>(c), -kRowPitch * static_cast<double>(k),
                         0);
    auto text = std::make_unique<AcDbText>(at, content.c_str(), AcDbObjectId::kNull, 1.0);
    // The database owns what it took; anything else is freed here.
    if (space->appendAcDbEntity(text.get()) == Acad::eOk) text.release()->close();
  }
  space->close();
  CDocData& settings = CurrentDocData();
  settings.SetOutputMode(OutputMode::kModify);
  settings.SetArrangeMode(ArrangeMode::kAuto);
  settings.m_decimalPlaces = 2;
}

// The window around column c with n rows.
std::string ColumnWindow(std::size_t c, long n) {
  const double x = kColumnPitch * static_cast<double>(c);
  return Window(x - 1, -kRowPitch * static_cast<double>(n), x + 8, 2);
}

std::wstring Blank(long) { return L"-"; }

// How many texts of model space still hold the blank that the tool should have replaced.
long BlanksLeft() {
  long left = 0;
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, bench_host::Documents().Current()->database()->modelSpaceId(),
                     AcDb::kForRead) != Acad::eOk) {
    return -1;
  }
  AcDbBlockTableRecordIterator* it = nullptr;
  space->newIterator(it);
  for (; !it->done(); it->step()) {
    AcDbEntity* entity = nullptr;
    if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
    if (const AcDbText* text = AcDbText::cast(entity);
        text != nullptr && text->textStringValue() == L"-")
      ++left;
    entity->close();
  }
  delete it;
  space->close();
  return left;
}

template <typename Tool>
void RunTool(benchmark::State& state, const std::vector<ColumnText>& columns,
             const std::vector<long>& rows, Tool tool) {
  std::string input;
  for (std::size_t c = 0; c < columns.size(); ++c) input += ColumnWindow(c, rows[c]);
  for (auto _ : state) {
    state.PauseTiming();
    MakeDrawing(columns, rows);
    Feed(input);
    state.ResumeTiming();
    tool();
    state.PauseTiming();
    if (BlanksLeft() != 0) state.SkipWithError("the tool did not write every target");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows.front());
  state.SetComplexityN(rows.front());
}

void BM_QuantityTable(benchmark::State& state) {
  const long n = state.range(0);
  static const wchar_t* const kDiameters[] = {L"&8", L"&10", L"&12", L"&16", L"&20", L"&25"};
  const std::vector<ColumnText> columns = {
      [](long k) { return std::wstring(kDiameters[(k * 7) % 6]); },
      [](long k) { return std::to_wstring(1000 + (k % 4000)); },
      [](long k) { return std::to_wstring(1 + k % 24); },
      Blank,
      Blank,
      Blank,
  };
  RunTool(state, columns, {n, n, n, n, n, 6}, QuantityTable);
}

void BM_Sum(benchmark::State& state) {
  const long n = state.range(0);
  const std::vector<ColumnText> columns = {[](long k) { return std::to_wstring(k % 997) + L".25"; },
                                           Blank};
  RunTool(state, columns, {n, 1}, Sum);
}

void BM_ClassifiedSum(benchmark::State& state) {
  const long n = state.range(0);
  const std::vector<ColumnText> columns = {
      [](long k) { return L"K" + std::to_wstring((k * 7919) % 1000); },
      [](long k) { return std::to_wstring(k % 97) + L".5"; },
      Blank,
  };
  RunTool(state, columns, {n, n, 1000}, ClassifiedSum);
}

}  // namespace

BENCHMARK(BM_QuantityTable)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Sum)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ClassifiedSum)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
