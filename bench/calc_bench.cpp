// A drawing-bound calculation of "=a*b/1000" in output mode auto over two columns of n
// texts each, in the real host: the whole run, and each of its stages on its own
// (selection by window through the prompt, ordering, evaluation with formatting, writing
// back). The texts of both columns are made in one shuffled order, so that neither the
// selection order nor the drawing order is the row order.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "cad/db/UndoLog.h"
#include "calc/DrawingCalculation.h"
#include "calc/ResultWriters.h"
#include "drawing/Ordering.h"
#include "drawing/Selection.h"
#include "expr/Expression.h"
#include "host/DecimalText.h"
#include "host/DocData.h"

namespace {

using bench_host::Documents;
using bench_host::Feed;
using bench_host::FreshDrawing;
using bench_host::Window;

constexpr double kRowPitch = 2.0;
constexpr double kColumnB = 10.0;
constexpr char kLine[] = "=a*b/1000";

// A new current drawing with the two columns: a at x = 0, b at x = 10, row k at y = -2k.
void MakeDrawing(long n) {
  AcDbDatabase* db = FreshDrawing();
  std::vector<long> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(12345));
  AcDbBlockTableRecord* space = nullptr;
  acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite);
  for (long k : order) {
    const double y = -kRowPitch * static_cast<double>(k);
    const std::wstring a = std::to_wstring(k % 997) + L".5";
    const std::wstring b = std::to_wstring(1000 + k % 31);
    for (AcDbText* text :
         {new AcDbText(AcGePoint3d(0, y, 0), a.c_str(), AcDbObjectId::kNull, 1.0),
          new AcDbText(AcGePoint3d(kColumnB, y, 0), b.c_str(), AcDbObjectId::kNull, 1.0)}) {
      if (space->appendAcDbEntity(text) == Acad::eOk) {
        text->close();
      } else {
        delete text;
      }
    }
  }
  space->close();
  CDocData& settings = CurrentDocData();
  settings.SetOutputMode(OutputMode::kAuto);
  settings.SetArrangeMode(ArrangeMode::kAuto);
  settings.m_decimalPlaces = 2;
}

std::string ColumnWindow(double x, long n) {
  return Window(x - 1, -kRowPitch * static_cast<double>(n), x + 8, 2);
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// The process's minor page faults so far: each is a fresh page the kernel had to set up.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_WholeCalculation(benchmark::State& state) {
  const long n = state.range(0);
  double bytesPerRow = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    MakeDrawing(n);
    Feed(ColumnWindow(0, n) + ColumnWindow(kColumnB, n));
    const std::size_t before = HeapInUse();
    state.ResumeTiming();
    RunDrawingCalculation(kLine);
    state.PauseTiming();
    bytesPerRow =
        (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / static_cast<double>(n);
    state.ResumeTiming();
  }
  state.counters["drawing_bytes_per_row"] = bytesPerRow;
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

// The same run as one undo step, as the command line records it. drawing_bytes_per_row
// less that of BM_WholeCalculation is what the undo log keeps; text_bytes is what one text
// of the drawing takes, for comparison; page_faults_per_row counts the fresh pages the run
// touched (4 KiB each, 1/1024 of a row's share of a page per byte).
void BM_WholeCalculationWithUndo(benchmark::State& state) {
  const long n = state.range(0);
  double bytesPerRow = 0.0;
  double textBytes = 0.0;
  double faultsPerRow = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshDrawing();
    const std::size_t empty = HeapInUse();
    MakeDrawing(n);
    textBytes = (static_cast<double>(HeapInUse()) - static_cast<double>(empty)) /
                static_cast<double>(2 * n);
    Feed(ColumnWindow(0, n) + ColumnWindow(kColumnB, n));
    const std::size_t before = HeapInUse();
    const long faults = PageFaults();
    state.ResumeTiming();
    cad::db::BeginUndoStep();
    RunDrawingCalculation(kLine);
    cad::db::EndUndoStep(L"qix_tm");
    state.PauseTiming();
    faultsPerRow = static_cast<double>(PageFaults() - faults) / static_cast<double>(n);
    bytesPerRow =
        (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / static_cast<double>(n);
    state.ResumeTiming();
  }
  state.counters["drawing_bytes_per_row"] = bytesPerRow;
  state.counters["text_bytes"] = textBytes;
  state.counters["page_faults_per_row"] = faultsPerRow;
  state.SetItemsProcessed(state.iterations() * n);
}

// U of that run: every changed text put back.
void BM_UndoOfCalculation(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    MakeDrawing(n);
    Feed(ColumnWindow(0, n) + ColumnWindow(kColumnB, n));
    cad::db::BeginUndoStep();
    RunDrawingCalculation(kLine);
    cad::db::EndUndoStep(L"qix_tm");
    AcDbDatabase* db = Documents().Current()->database();
    state.ResumeTiming();
    if (db->hostUndoLog().Undo(1).size() != 1) state.SkipWithError("nothing was undone");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The stages on one drawing, made once per n.
void UseDrawing(long n) {
  static long made = -1;
  if (made != n) {
    MakeDrawing(n);
    made = n;
  }
}

void BM_SelectByWindow(benchmark::State& state) {
  const long n = state.range(0);
  UseDrawing(n);
  for (auto _ : state) {
    Feed(ColumnWindow(0, n));
    CDTextArray texts = SelectTexts();
    if (static_cast<long>(texts.size()) != n) state.SkipWithError("the window missed texts");
    benchmark::DoNotOptimize(texts.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Order(benchmark::State& state) {
  const long n = state.range(0);
  UseDrawing(n);
  Feed(ColumnWindow(0, n));
  const CDTextArray selected = SelectTexts();
  for (auto _ : state) {
    state.PauseTiming();
    CDTextArray texts = selected;
    state.ResumeTiming();
    benchmark::DoNotOptimize(OrderTexts(texts));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_EvaluateRows(benchmark::State& state) {
  const long n = state.range(0);
  UseDrawing(n);
  Feed(ColumnWindow(0, n) + ColumnWindow(kColumnB, n));
  CDTextArray a = SelectTexts();
  CDTextArray b = SelectTexts();
  OrderTexts(a);
  OrderTexts(b);
  for (auto _ : state) {
    Expression engine;
    engine.SetExpression(kLine);
    std::vector<std::string> results;
    results.reserve(static_cast<std::size_t>(n));
    for (std::size_t r = 0; r < a.size(); ++r) {
      engine.SetVariableText("a", a[r].m_text);
      engine.SetVariableText("b", b[r].m_text);
      results.push_back(DisplayText(engine.Evaluate()));
    }
    benchmark::DoNotOptimize(results.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Writes two columns of results in turn into column b with `write`, so that every write
// changes every text.
template <class Write>
void WriteBackRun(benchmark::State& state, Write write) {
  const long n = state.range(0);
  UseDrawing(n);
  Feed(ColumnWindow(kColumnB, n));
  CDTextArray b = SelectTexts();
  OrderTexts(b);
  std::vector<std::string> columns[2];
  for (std::size_t r = 0; r < b.size(); ++r) {
    columns[0].push_back(std::to_string(r % 1000) + ".25");
    columns[1].push_back(std::to_string(r % 1000) + ".75");
  }
  int turn = 0;
  for (auto _ : state) {
    write(columns[turn], b);
    turn = 1 - turn;
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_WriteBack(benchmark::State& state) { WriteBackRun(state, OutputResults); }

// The same writes text by text in row order, as auto mode would make them without going
// through the texts in the order of their slots in the database: BM_WriteBack less this
// is what that order gains, its sort included.
void BM_WriteBackInRowOrder(benchmark::State& state) {
  WriteBackRun(state, [](const std::vector<std::string>& results, CDTextArray& texts) {
    for (std::size_t r = 0; r < texts.size(); ++r) {
      texts[r].m_text = results[r];
      texts[r].WriteBack();
    }
  });
}

}  // namespace

BENCHMARK(BM_WholeCalculation)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_WholeCalculationWithUndo)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoOfCalculation)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectByWindow)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Order)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateRows)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBack)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBackInRowOrder)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
