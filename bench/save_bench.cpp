// The save alone, timed inside one process on the batch jobs' schedules (rows as the
// argument): an unchanged save, one after one text changed and one after every text
// changed, against `cp` + `sync` of the same file, alternating, median of five rounds.
// The whole-program jobs of batch_bench time a save as the difference of two program
// runs, which the noise of a shared machine can swamp; here the save is timed alone.
// The writer's own part is also timed alone, its bytes counted and dropped (the *_write_s
// counters): the disk's share of a save varies with what else the machine writes.
// Each save is the first after reading a fresh copy of the schedule, as a batch job's
// QSAVE is; each timed step starts after a sync, so that the disk is not still busy
// with the step before.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/LargeDrawing.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/sdk/AcDbText.h"

namespace {

namespace fs = std::filesystem;
using bench::Median;

constexpr int kRounds = 5;

template <typename Step>
double Timed(const Step& step) {
  sync();
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The model space's texts, in drawing order.
std::vector<AcDbObjectId> Texts(AcDbDatabase& db) {
  std::vector<AcDbObjectId> texts;
  AcDbBlockTableRecord* model = nullptr;
  if (acdbOpenObject(model, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return texts;
  for (AcDbObjectId id : model->entityIds()) {
    if (id.objectClass() == AcDbText::desc()) texts.push_back(id);
  }
  model->close();
  return texts;
}

// The text's number one greater, as `=a+1` over the schedule writes it.
void AddOne(AcDbObjectId id) {
  AcDbText* text = nullptr;
  if (acdbOpenObject(text, id, AcDb::kForWrite) != Acad::eOk) std::abort();
  wchar_t content[64];
  std::swprintf(content, 64, L"%.15g", std::wcstod(text->textStringValue().c_str(), nullptr) + 1);
  text->setTextString(content);
  text->close();
}

void Save(AcDbDatabase& db, const fs::path& path) {
  std::string error;
  if (!cad::dxf::SaveDrawing(db, path.string(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
}

void BM_SaveAlone(benchmark::State& state) {
  const long rows = state.range(0);
  const fs::path& schedule = bench::Schedule(rows);
  const fs::path drawing = bench::WorkDir() / "save-work.dxf";
  const fs::path copy = bench::WorkDir() / "save-floor.dxf";
  const std::string floorCommand =
      "cp '" + drawing.string() + "' '" + copy.string() + "' && sync '" + copy.string() + "'";
  for (auto _ : state) {
    std::vector<double> floor, unchanged, one, all;
    std::vector<double> unchangedWrite, oneWrite, allWrite;
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t changed : {std::size_t{0}, std::size_t{1}, SIZE_MAX}) {
        fs::copy_file(schedule, drawing, fs::copy_options::overwrite_existing);
        if (changed == 0) {
          floor.push_back(Timed([&] {
            if (std::system(floorCommand.c_str()) != 0) std::abort();
          }));
        }
        std::string error;
        std::unique_ptr<AcDbDatabase> db = cad::dxf::ReadDrawing(drawing.string(), &error);
        if (!db) {
          state.SkipWithError(error.c_str());
          return;
        }
        const std::vector<AcDbObjectId> texts = Texts(*db);
        for (std::size_t i = 0; i < std::min(changed, texts.size()); ++i) AddOne(texts[i]);
        const double seconds = Timed([&] { Save(*db, drawing); });
        (changed == 0 ? unchanged : changed == 1 ? one : all).push_back(seconds);
        std::size_t bytes = 0;
        const double writing = Timed([&] {
          cad::dxf::WriteDrawing(
              *db,
              [&bytes](std::string_view piece) {
                bytes += piece.size();
                return true;
              },
              &error);
        });
        if (bytes != fs::file_size(drawing)) std::abort();
        (changed == 0 ? unchangedWrite : changed == 1 ? oneWrite : allWrite).push_back(writing);
      }
    }
    state.SetIterationTime(Median(unchanged));
    state.counters["cp_sync_s"] = Median(floor);
    state.counters["unchanged_s"] = Median(unchanged);
    state.counters["one_s"] = Median(one);
    state.counters["all_s"] = Median(all);
    state.counters["unchanged_x_cp_sync"] = Median(unchanged) / Median(floor);
    state.counters["one_x_unchanged"] = Median(one) / Median(unchanged);
    state.counters["all_x_unchanged"] = Median(all) / Median(unchanged);
    state.counters["unchanged_write_s"] = Median(unchangedWrite);
    state.counters["one_write_s"] = Median(oneWrite);
    state.counters["all_write_s"] = Median(allWrite);
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(schedule)) / 1e6;
}
BENCHMARK(BM_SaveAlone)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
