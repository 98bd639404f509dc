// Window selection with a TEXT filter over a drawing of n texts and n lines, then opening
// each selected text for read, as the calculator does with a selection; and, among 3×10⁶
// entities, a window that catches 10⁶ texts, one that catches 100, and the small one again
// after each change of an entity (the index follows the change) or on a drawing whose index
// is not built yet.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "cad/db/SpatialIndex.h"
#include "cad/sdk/AcDb.h"
#include "cad/sdk/Ads.h"

namespace {

// n texts and n lines on a grid of 1000 columns 10 apart and rows 5 apart, interleaved in
// the drawing order. A text is 10 wide and 2.5 tall from its position; its line lies below.
std::unique_ptr<AcDbDatabase> MakeDrawing(long n) {
  auto db = std::make_unique<AcDbDatabase>(true);
  AcDbBlockTableRecord* space = nullptr;
  acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite);
  for (long i = 0; i < n; ++i) {
    const double x = static_cast<double>(i % 1000) * 10.0;
    const double y = static_cast<double>(i / 1000) * 5.0;
    AcDbEntity* text = new AcDbText(AcGePoint3d(x, y, 0), L"12.5", AcDbObjectId::kNull, 2.5);
    AcDbEntity* line = new AcDbLine(AcGePoint3d(x, y - 1, 0), AcGePoint3d(x + 8, y - 1, 0));
    for (AcDbEntity* entity : {text, line}) {
      if (space->appendAcDbEntity(entity) == Acad::eOk) {
        entity->close();
      } else {
        delete entity;
      }
    }
  }
  space->close();
  return db;
}

// MakeDrawing(n), built once per n, as the working database.
AcDbDatabase* Drawing(long n) {
  static std::map<long, std::unique_ptr<AcDbDatabase>> drawings;
  auto& db = drawings[n];
  if (!db) db = MakeDrawing(n);
  acdbHostApplicationServices()->setWorkingDatabase(db.get());
  return db.get();
}

// 1.5×10⁶ texts and as many lines: 1500 rows.
constexpr long kLargeTexts = 1'500'000;
// Rows 0 to 999 of texts (their lines too, which the filter leaves out).
const ads_point kMillionLow = {-100.0, -100.0, 0.0};
const ads_point kMillionHigh = {1e4 + 100.0, 4999.0, 0.0};
// Columns 100 to 109 of rows 200 to 209.
const ads_point kHundredLow = {999.0, 999.0, 0.0};
const ads_point kHundredHigh = {1100.5, 1048.0, 0.0};

long SelectTextsIn(const ads_point low, const ads_point high, resbuf* filter, ads_name ss) {
  long length = 0;
  if (acedSSGet(L"W", low, high, filter, ss) != RTNORM || acedSSLength(ss, &length) != RTNORM) {
    return -1;
  }
  return length;
}

// Times window selections of `expected` texts between low and high on the large drawing.
void TimeWindow(benchmark::State& state, const ads_point low, const ads_point high, long expected) {
  const AcDbDatabase* db = Drawing(kLargeTexts);
  resbuf* filter = acutBuildList(RTDXF0, L"TEXT", RTNONE);
  for (auto _ : state) {
    ads_name ss;
    if (SelectTextsIn(low, high, filter, ss) != expected) {
      state.SkipWithError("the window did not select the texts it covers");
      break;
    }
    acedSSFree(ss);
  }
  acutRelRb(filter);
  state.SetItemsProcessed(state.iterations() * expected);
  state.counters["index_MB"] = static_cast<double>(db->hostSpatialIndex().MemoryBytes()) / 1e6;
}

void BM_WindowOfMillionTextsAmong3M(benchmark::State& state) {
  TimeWindow(state, kMillionLow, kMillionHigh, 1'000'000);
}

void BM_WindowOfHundredTextsAmong3M(benchmark::State& state) {
  TimeWindow(state, kHundredLow, kHundredHigh, 100);
}

// Each time one text of the window moves out of it or back in, then the window selects.
void BM_WindowOfHundredTextsAfterMoves(benchmark::State& state) {
  AcDbDatabase* db = Drawing(kLargeTexts);
  resbuf* filter = acutBuildList(RTDXF0, L"TEXT", RTNONE);
  AcDbBlockTableRecord* space = nullptr;
  acdbOpenObject(space, db->modelSpaceId(), AcDb::kForRead);
  // Entity 2k is the text of row k / 1000, column k % 1000.
  const AcDbObjectId moved = space->entityIds()[2 * (200 * 1000 + 105)];
  space->close();
  // The benchmark library may run this more than once: the text starts in its row each time.
  const AcGePoint3d home(1050.0, 1000.0, 0.0);
  bool out = false;
  for (auto _ : state) {
    AcDbText* text = nullptr;
    if (acdbOpenObject(text, moved, AcDb::kForWrite) != Acad::eOk) {
      state.SkipWithError("the text could not be opened for write");
      break;
    }
    text->setPosition(out ? home : home - AcGeVector3d(0.0, 500.0, 0.0));
    text->close();
    out = !out;
    ads_name ss;
    if (SelectTextsIn(kHundredLow, kHundredHigh, filter, ss) != (out ? 99 : 100)) {
      state.SkipWithError("the window did not follow the move");
      break;
    }
    acedSSFree(ss);
  }
  if (out) {
    AcDbText* text = nullptr;
    if (acdbOpenObject(text, moved, AcDb::kForWrite) == Acad::eOk) {
      text->setPosition(home);
      text->close();
    }
  }
  acutRelRb(filter);
}

// The first window on a drawing just made builds its index. One iteration a run: the
// drawing is freed only after the timing, so that the build is not charged for the
// allocator's tidying of a freed drawing.
void BM_FirstWindowAmong3M(benchmark::State& state) {
  resbuf* filter = acutBuildList(RTDXF0, L"TEXT", RTNONE);
  std::unique_ptr<AcDbDatabase> db = MakeDrawing(kLargeTexts);
  acdbHostApplicationServices()->setWorkingDatabase(db.get());
  for (auto _ : state) {
    ads_name ss;
    if (SelectTextsIn(kHundredLow, kHundredHigh, filter, ss) != 100) {
      state.SkipWithError("the window did not select the texts it covers");
      break;
    }
    acedSSFree(ss);
  }
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  acutRelRb(filter);
}

const ads_point kLow = {-100.0, -100.0, 0.0};
const ads_point kHigh = {1e5, 1e5, 0.0};

long SelectTexts(resbuf* filter, ads_name ss) { return SelectTextsIn(kLow, kHigh, filter, ss); }

double ReadTexts(const ads_name ss, long length) {
  double total = 0.0;
  for (long i = 0; i < length; ++i) {
    ads_name name;
    AcDbObjectId id;
    AcDbText* text = nullptr;
    if (acedSSName(ss, i, name) != RTNORM || acdbGetObjectId(id, name) != Acad::eOk ||
        acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) {
      continue;
    }
    total += text->position().x + static_cast<double>(text->textStringValue().size());
    text->close();
  }
  return total;
}

void BM_WindowSelectAndReadTexts(benchmark::State& state) {
  const long n = state.range(0);
  Drawing(n);
  resbuf* filter = acutBuildList(RTDXF0, L"TEXT", RTNONE);
  for (auto _ : state) {
    ads_name ss;
    const long length = SelectTexts(filter, ss);
    if (length != n) {
      state.SkipWithError("the window did not select every text");
      break;
    }
    benchmark::DoNotOptimize(ReadTexts(ss, length));
    acedSSFree(ss);
  }
  acutRelRb(filter);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

// The two halves alone, to see where the time goes.
void BM_WindowSelectOnly(benchmark::State& state) {
  const long n = state.range(0);
  Drawing(n);
  resbuf* filter = acutBuildList(RTDXF0, L"TEXT", RTNONE);
  for (auto _ : state) {
    ads_name ss;
    benchmark::DoNotOptimize(SelectTexts(filter, ss));
    acedSSFree(ss);
  }
  acutRelRb(filter);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ReadSelectedTexts(benchmark::State& state) {
  const long n = state.range(0);
  Drawing(n);
  resbuf* filter = acutBuildList(RTDXF0, L"TEXT", RTNONE);
  ads_name ss;
  const long length = SelectTexts(filter, ss);
  for (auto _ : state) benchmark::DoNotOptimize(ReadTexts(ss, length));
  acedSSFree(ss);
  acutRelRb(filter);
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_WindowSelectAndReadTexts)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WindowSelectOnly)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSelectedTexts)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOfMillionTextsAmong3M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOfHundredTextsAmong3M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowOfHundredTextsAfterMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstWindowAmong3M)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
