// The drawing database at the size the calculator's budget assumes: 10^6 texts and 10^6
// lines in model space. Figures: building the drawing, a window selection of the texts by
// class and extents (each candidate opened for read), and opening every selected text for
// read again to take its string and point, as the module's wrappers do.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/sdk/AcDb.h"

namespace {

std::unique_ptr<AcDbDatabase> BuildDrawing(int count) {
  auto db = std::make_unique<AcDbDatabase>();
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
  for (int i = 0; i < count; ++i) {
    const double x = (i % 1000) * 10.0;
    const double y = (i / 1000) * 5.0;
    auto* text = new AcDbText(AcGePoint3d(x, y, 0), std::to_wstring(i).c_str());
    text->setHeight(2.5);
    ms->appendAcDbEntity(text);
    text->close();
    auto* line = new AcDbLine(AcGePoint3d(x, y - 1, 0), AcGePoint3d(x + 8, y - 1, 0));
    ms->appendAcDbEntity(line);
    line->close();
  }
  ms->close();
  return db;
}

// A window over the whole drawing: every text is selected, so the figure is the cost per
// entity of the full path.
std::vector<AcDbObjectId> SelectTextsInWindow(AcDbDatabase& db, const AcGePoint3d& lo,
                                              const AcGePoint3d& hi) {
  std::vector<AcDbObjectId> selected;
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead);
  for (const AcDbObjectId id : ms->entityIds()) {
    if (id.isErased() || id.objectClass() != AcDbText::desc()) continue;
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents ext;
    if (ent->getGeomExtents(ext) == Acad::eOk && ext.minPoint().x >= lo.x &&
        ext.minPoint().y >= lo.y && ext.maxPoint().x <= hi.x && ext.maxPoint().y <= hi.y) {
      selected.push_back(id);
    }
    ent->close();
  }
  ms->close();
  return selected;
}

void BM_BuildDrawing(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto db = BuildDrawing(count);
    benchmark::DoNotOptimize(db.get());
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count * 2);
}
BENCHMARK(BM_BuildDrawing)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_WindowSelectAndReadTexts(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto db = BuildDrawing(count);
  double sum = 0.0;
  for (auto _ : state) {
    const std::vector<AcDbObjectId> ids =
        SelectTextsInWindow(*db, AcGePoint3d(-1e9, -1e9, 0), AcGePoint3d(1e9, 1e9, 0));
    for (const AcDbObjectId id : ids) {
      AcDbObject* obj = nullptr;
      if (acdbOpenAcDbObject(obj, id, AcDb::kForRead, AcDbText::desc()) != Acad::eOk) continue;
      auto* text = static_cast<AcDbText*>(obj);
      sum += text->position().x + static_cast<double>(text->textStringValue().size());
      text->close();
    }
    benchmark::DoNotOptimize(sum);
    if (ids.size() != static_cast<std::size_t>(count)) state.SkipWithError("selection lost texts");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WindowSelectAndReadTexts)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
