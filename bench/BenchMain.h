// What the benchmark programs that write into the work folder share: their main, and the
// median of timed rounds they quote.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "bench/LargeDrawing.h"

namespace bench {

// Runs the benchmarks the arguments select, then removes the work folder. Returns the
// program's exit status: 1 for an argument the benchmark library does not know.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(WorkDir());
  return 0;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
