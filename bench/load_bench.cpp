// Load of the schedule drawing (bench::Schedule) at 10⁵ and 10⁶ rows: the time of
// ReadDrawing in a fresh process and in one that has loaded before, the peak memory of a
// fresh process's load against the file's size, and the floor of reading the same bytes
// (a warm cache, as `cat file > /dev/null` reads them).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/LargeDrawing.h"
#include "cad/dxf/DrawingFile.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<AcDbDatabase> Load(const fs::path& in) {
  std::string error;
  std::unique_ptr<AcDbDatabase> drawing = cad::dxf::ReadDrawing(in.string(), &error);
  if (!drawing) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return drawing;
}

// Loads in this process, each after the last one's drawing is gone.
void BM_LoadSchedule(benchmark::State& state) {
  const fs::path in = bench::Schedule(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<AcDbDatabase> drawing = Load(in);
    state.PauseTiming();
    drawing.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(in)));
  state.counters["file_MB"] = static_cast<double>(fs::file_size(in)) / 1e6;
}
BENCHMARK(BM_LoadSchedule)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the file's bytes through a small buffer: what no load can beat.
void BM_ReadFloor(benchmark::State& state) {
  const fs::path in = bench::Schedule(state.range(0));
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    int fd = ::open(in.c_str(), O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(in)));
}
BENCHMARK(BM_ReadFloor)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A load in a fresh process (this program run again, with --load), as a batch job loads:
// its time, taken around ReadDrawing in that process, and its peak resident memory
// against the file's size. A process that has loaded before reuses the memory it freed,
// and so its loads skip most of the kernel's first touch of fresh pages.
void BM_LoadInFreshProcess(benchmark::State& state) {
  const fs::path in = bench::Schedule(state.range(0));
  double ratio = 0;
  double user = 0;
  double system = 0;
  for (auto _ : state) {
    int times[2];
    if (pipe(times) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    pid_t child = fork();
    if (child == 0) {
      ::close(times[0]);
      const std::string fd = std::to_string(times[1]);
      execl("/proc/self/exe", "load_bench", "--load", in.c_str(), fd.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(times[1]);
    double seconds = 0;
    if (::read(times[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
    ::close(times[0]);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || seconds < 0) {
      state.SkipWithError("the loading process failed");
      return;
    }
    state.SetIterationTime(seconds);
    ratio = usage.ru_maxrss * 1024.0 / static_cast<double>(fs::file_size(in));
    // The whole child's processor time, its start and exit included.
    user = static_cast<double>(usage.ru_utime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    system = static_cast<double>(usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
  }
  state.counters["child_user_s"] = user;
  state.counters["child_sys_s"] = system;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(in)));
  state.counters["peak_rss_over_file"] = ratio;
  state.counters["peak_MB"] = ratio * static_cast<double>(fs::file_size(in)) / 1e6;
}
BENCHMARK(BM_LoadInFreshProcess)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--load") {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<AcDbDatabase> drawing = Load(argv[2]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ::write(std::atoi(argv[3]), &seconds, sizeof seconds) == sizeof seconds ? 0 : 1;
  }
  return bench::RunBenchmarks(argc, argv);
}
