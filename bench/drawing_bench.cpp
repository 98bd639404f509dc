// The drawing routines over one column of n texts, as a drawing-bound calculation uses
// them: selecting the texts by window through the selection prompt into wrappers,
// ordering them automatically (they stand in a column, made in shuffled order, so the
// order is by Y and the sort has work to do), and writing each back unchanged.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cad/docs/DocumentManager.h"
#include "cad/editor/Console.h"
#include "drawing/Ordering.h"
#include "drawing/Selection.h"
#include "host/DocData.h"

namespace {

// Times three steps over the same cached drawings: selecting texts, ordering them and writing them
// back. Each benchmark first calls UseDrawing to make the drawing of its size current, then Quiet
// to divert console output, and only then SelectColumn, which answers the selection prompt from a
// script and so works on whichever drawing is current. The document manager is a function-local
// static, so drawings built for one benchmark are still there for the next.
cad::docs::DocumentManager& Documents() {
  static cad::docs::DocumentManager documents;
  return documents;
}

// One drawing per n, each made current when it is used.
void UseDrawing(long n) {
  static std::map<long, std::size_t> drawings;
  auto found = drawings.find(n);
  if (found == drawings.end()) {
    cad::docs::Document& document = Documents().NewDrawing();
    AcDbDatabase* db = document.database();
    std::vector<long> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed gives the same shuffled order on each run with the same library, so timings
    // stay comparable.
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    AcDbBlockTableRecord* space = nullptr;
    acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite);
    for (long i : order) {
      // Contents repeat every 997 texts while positions stay distinct: i = 1000 gives "3.5" at Y
      // 5000.
      const std::wstring content = std::to_wstring(i % 997) + L".5";
      AcDbText* text = new AcDbText(AcGePoint3d(0, static_cast<double>(i) * 5.0, 0),
                                    content.c_str(), AcDbObjectId::kNull, 2.5);
      // Once appended, the text belongs to the database and is only closed; a refused one is still
      // owned here and must be deleted.
      if (space->appendAcDbEntity(text) == Acad::eOk) {
        text->close();
      } else {
        delete text;
      }
    }
    space->close();
    // The map keeps the new drawing's index, taken as the last one, for MakeCurrent.
    found = drawings.emplace(n, Documents().Count() - 1).first;
  }
  Documents().MakeCurrent(found->second);
  // Set after MakeCurrent, so that the mode goes to this drawing's data.
  CurrentDocData().SetArrangeMode(ArrangeMode::kAuto);
}

void Quiet() {
  static std::ostringstream sink;
  // Drops what earlier benchmarks printed, since the static stream outlives each call.
  sink.str("");
  cad::editor::TheConsole().SetOutput(sink, sink);
}

CDTextArray SelectColumn() {
  // The script answers window, two corners, then an empty line to end the selection. At n =
  // 1,000,000 the highest text has Y 4,999,995, well below the 1e8 corner.
  cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource("w\n-100,-100\n1000,1e8\n\n"));
  return SelectTexts();
}

void BM_SelectTexts(benchmark::State& state) {
  const long n = state.range(0);
  UseDrawing(n);
  Quiet();
  for (auto _ : state) {
    const CDTextArray texts = SelectColumn();
    if (static_cast<long>(texts.size()) != n) {
      state.SkipWithError("the window did not select every text");
      break;
    }
    benchmark::DoNotOptimize(texts.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_OrderTexts(benchmark::State& state) {
  const long n = state.range(0);
  UseDrawing(n);
  Quiet();
  const CDTextArray selected = SelectColumn();
  CDTextArray texts;
  for (auto _ : state) {
    state.PauseTiming();
    // Restores the selected order outside the timing, so that no iteration starts from an already
    // ordered array.
    texts = selected;
    state.ResumeTiming();
    benchmark::DoNotOptimize(OrderTexts(texts));
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_WriteBackTexts(benchmark::State& state) {
  const long n = state.range(0);
  UseDrawing(n);
  Quiet();
  CDTextArray texts = SelectColumn();
  for (auto _ : state) {
    long written = 0;
    // Successes are counted to give DoNotOptimize a result that depends on each write.
    for (CDText& text : texts) written += text.WriteBack() ? 1 : 0;
    benchmark::DoNotOptimize(written);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

}  // namespace

// Runs n = 10,000, 100,000 and 1,000,000; Complexity() fits a growth curve to the times using the
// n given to SetComplexityN.
BENCHMARK(BM_SelectTexts)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_OrderTexts)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_WriteBackTexts)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
