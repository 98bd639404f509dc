// Load and save of a large R2018 drawing (2×10⁵ texts, 10⁵ lines), against ezdxf's
// readfile and saveas on the same file, and the peak memory of one load and save.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchMain.h"
#include "bench/LargeDrawing.h"
#include "cad/dxf/DrawingFile.h"

namespace {

namespace fs = std::filesystem;
using bench::LargeDrawing;
using bench::WorkDir;

void LoadAndSave(const fs::path& in, const fs::path& out) {
  std::string error;
  std::unique_ptr<AcDbDatabase> drawing = cad::dxf::ReadDrawing(in.string(), &error);
  if (!drawing || !cad::dxf::SaveDrawing(*drawing, out.string(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
}

void BM_LoadAndSave(benchmark::State& state) {
  const fs::path& in = LargeDrawing();
  const fs::path out = WorkDir() / "saved.dxf";
  for (auto _ : state) LoadAndSave(in, out);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(in)));
  state.counters["file_MB"] = static_cast<double>(fs::file_size(in)) / 1e6;
}
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Peak memory of a fresh process that loads and saves once, against the file's size.
void BM_PeakMemoryOfLoadAndSave(benchmark::State& state) {
  const fs::path& in = LargeDrawing();
  const fs::path out = WorkDir() / "saved-memory.dxf";
  double ratio = 0;
  for (auto _ : state) {
    pid_t child = fork();
    if (child == 0) {
      LoadAndSave(in, out);
      _exit(0);
    }
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    ratio = usage.ru_maxrss * 1024.0 / static_cast<double>(fs::file_size(in));
  }
  state.counters["peak_rss_over_file"] = ratio;
}
BENCHMARK(BM_PeakMemoryOfLoadAndSave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ezdxf (Debian's python3-ezdxf) on the same file; skipped when it is not installed.
void BM_EzdxfReadfileSaveas(benchmark::State& state) {
  const fs::path& in = LargeDrawing();
  const fs::path out = WorkDir() / "ezdxf.dxf";
  if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0) {
    state.SkipWithError("python3-ezdxf is not installed");
    return;
  }
  const std::string command =
      "/usr/bin/python3 -c 'import ezdxf,sys; ezdxf.readfile(sys.argv[1]).saveas(sys.argv[2])' '" +
      in.string() + "' '" + out.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ezdxf failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(in)));
}
BENCHMARK(BM_EzdxfReadfileSaveas)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
