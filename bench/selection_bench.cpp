// Window selection with a TEXT filter over a drawing of n texts and n lines, then opening
// each selected text for read, as the calculator does with a selection.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "cad/sdk/AcDb.h"
#include "cad/sdk/Ads.h"

namespace {

// n texts and n lines on a grid, interleaved in the drawing order; built once per n.
AcDbDatabase* Drawing(long n) {
  static std::map<long, std::unique_ptr<AcDbDatabase>> drawings;
  auto& db = drawings[n];
  if (!db) {
    db = std::make_unique<AcDbDatabase>(true);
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
  }
  acdbHostApplicationServices()->setWorkingDatabase(db.get());
  return db.get();
}

const ads_point kLow = {-100.0, -100.0, 0.0};
const ads_point kHigh = {1e5, 1e5, 0.0};

long SelectTexts(resbuf* filter, ads_name ss) {
  long length = 0;
  if (acedSSGet(L"W", kLow, kHigh, filter, ss) != RTNORM || acedSSLength(ss, &length) != RTNORM) {
    return -1;
  }
  return length;
}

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

BENCHMARK_MAIN();
