// The desktop view on the large drawing (2×10⁵ texts, 10⁵ lines) at 1600×1000 pixels,
// offscreen: opening it in the window (reading it, indexing it and painting the first
// frame) against the terminal's open (reading it), a frame at the extents, a frame
// zoomed in to a few hundred entities, and the index's memory per entity.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/BenchMain.h"
#include "bench/LargeDrawing.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/gui/DrawingPainter.h"
#include "cad/gui/SceneIndex.h"
#include "cad/gui/ViewTransform.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// The terminal reads a drawing leaving its texts and lines unmade; the window, which draws
// every entity at once, makes them as it reads (as the program's desktop run does).
std::unique_ptr<AcDbDatabase> Read(cad::dxf::Making making = cad::dxf::Making::kWhenNeeded) {
  std::string error;
  std::unique_ptr<AcDbDatabase> db =
      cad::dxf::ReadDrawing(bench::LargeDrawing().string(), &error, making);
  if (!db) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return db;
}

std::size_t Paint(const cad::gui::SceneIndex& index, const cad::gui::ViewTransform& view,
                  QImage& image) {
  image.fill(cad::gui::BackgroundColor());
  QPainter painter(&image);
  cad::gui::DrawingPainter drawing(painter, view);
  return drawing.PaintIndex(index, {});
}

cad::gui::ViewTransform View() {
  cad::gui::ViewTransform view;
  view.SetSize(kWidth, kHeight);
  return view;
}

void BM_OpenInTerminal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Read());
}
BENCHMARK(BM_OpenInTerminal)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_OpenInWindow(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    std::unique_ptr<AcDbDatabase> db = Read(cad::dxf::Making::kAtLoad);
    cad::gui::SceneIndex index;
    index.Build(db.get(), db->currentSpaceId());
    cad::gui::ViewTransform view = View();
    view.ZoomExtents(index.Extents(), 20);
    benchmark::DoNotOptimize(Paint(index, view, image));
  }
}
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

struct Scene {
  std::unique_ptr<AcDbDatabase> db = Read(cad::dxf::Making::kAtLoad);
  cad::gui::SceneIndex index;
  Scene() { index.Build(db.get(), db->currentSpaceId()); }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Arg 0: the extents; 1: 200 × 125 units of the text grid, above the lines (a few
// hundred texts).
void BM_Frame(benchmark::State& state) {
  Scene& scene = TheScene();
  cad::gui::ViewTransform view = View();
  if (state.range(0) == 0)
    view.ZoomExtents(scene.index.Extents(), 20);
  else
    view.SetView(QPointF(2000, 1100), kWidth / 200.0);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  std::size_t painted = 0;
  for (auto _ : state) painted = Paint(scene.index, view, image);
  state.counters["entities"] = static_cast<double>(painted);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_BuildIndex(benchmark::State& state) {
  Scene& scene = TheScene();
  cad::gui::SceneIndex index;
  for (auto _ : state) index.Build(scene.db.get(), scene.db->currentSpaceId());
  state.counters["entities"] = static_cast<double>(index.Size());
  state.counters["bytes_per_entity"] =
      static_cast<double>(index.MemoryBytes()) / static_cast<double>(index.Size());
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  bench::LargeDrawing();  // written before anything is timed
  return bench::RunBenchmarks(argc, argv);
}
