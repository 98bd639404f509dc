// Whole batch jobs through the built `tallymere` program on generated schedules (rows as
// the argument): the calculation `=a*b/1000` in output mode auto over two columns and
// QSAVE, against an ezdxf script doing the same; load + save against the disk floor
// (`cat`, `cp` and `sync` of the same file); and what a save costs after one text or every
// text changed. Each program run starts from a fresh copy of the schedule (warm cache);
// times are wall-clock times of the child processes. The program is found through
// TALLYMERE_BIN (the tests' variable) or beside this benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/LargeDrawing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::kColumnA;
using bench::kColumnB;
using bench::kColumnPitch;
using bench::kRowPitch;
using bench::kScheduleColumns;
using bench::Median;

constexpr int kRounds = 5;

struct RunResult {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
};

// One child process, its output thrown away; its own peak memory from wait4.
RunResult Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  RunResult result;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      result.peakKiB = usage.ru_maxrss;
    }
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

fs::path Program() {
  if (const char* bin = std::getenv("TALLYMERE_BIN")) return fs::path(bin) / "tallymere";
  return fs::read_symlink("/proc/self/exe").parent_path() / "tallymere";
}

// A window around rows [first, last] of columns [from, to], as typed at the prompt.
std::string Window(long first, long last, int from, int to) {
  std::ostringstream os;
  os << "w\n"
     << from * kColumnPitch - 1 << "," << -kRowPitch * static_cast<double>(last) - 1 << "\n"
     << to * kColumnPitch + 20 << "," << -kRowPitch * static_cast<double>(first) + 4 << "\n\n";
  return os.str();
}

// The script of a job; `save` ends it with QSAVE (without, the run ends with the drawing
// unsaved, which is the same work less the save).
fs::path Script(const std::string& name, const std::string& body, bool save) {
  const fs::path path = bench::WorkDir() / (name + ".scr");
  std::ofstream(path, std::ios::binary) << body << (save ? "QSAVE\nQUIT\n" : "");
  return path;
}

std::string BatchJob(long rows) {
  return "qix_tm\n!output auto\n=a*b/1000\n" + Window(0, rows - 1, kColumnA, kColumnA) +
         Window(0, rows - 1, kColumnB, kColumnB);
}
// Row 0's first text ("1") becomes "7".
std::string ChangeOne() { return "qix_tm\n!output modify\n=7\n" + Window(0, 0, 0, 0); }
// Every text one greater, written over itself.
std::string ChangeAll(long rows) {
  return "qix_tm\n!output auto\n=a+1\n" + Window(0, rows - 1, 0, kScheduleColumns - 1);
}

// A fresh copy of the schedule to work on.
// The copy is on the disk before the run starts, so that the run does not share the disk
// with its write-back (or with the schedule's, the first time).
fs::path FreshCopy(long rows) {
  const fs::path copy = bench::WorkDir() / "work.dxf";
  fs::copy_file(bench::Schedule(rows), copy, fs::copy_options::overwrite_existing);
  sync();
  return copy;
}

RunResult RunProgram(const fs::path& script, const fs::path& drawing) {
  return Run({Program().string(), "--script", script.string(), drawing.string()});
}

// Every row's count text must hold length × count / 1000 afterwards; the first wrong row
// is reported.
std::string CheckResults(const fs::path& path, long rows) {
  std::ifstream in(path, std::ios::binary);
  std::string code;
  std::string value;
  bool text = false;
  double x = 0;
  double y = 0;
  long found = 0;
  std::string content;
  std::string error;
  auto finish = [&] {
    if (!text || x != kColumnB * kColumnPitch) return;
    const long row = std::lround(-y / kRowPitch);
    const double expected = std::stod(bench::ScheduleText(row, kColumnA)) *
                            std::stod(bench::ScheduleText(row, kColumnB)) / 1000.0;
    ++found;
    if (error.empty() && std::abs(std::strtod(content.c_str(), nullptr) - expected) > 1e-9) {
      error = "row " + std::to_string(row) + " holds \"" + content + "\", not " +
              std::to_string(expected);
    }
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!value.empty() && value.back() == '\r') value.pop_back();
    const int group = std::atoi(code.c_str());
    if (group == 0) {
      finish();
      text = value == "TEXT";
    } else if (group == 10) {
      x = std::strtod(value.c_str(), nullptr);
    } else if (group == 20) {
      y = std::strtod(value.c_str(), nullptr);
    } else if (group == 1) {
      content = value;
    }
  }
  if (error.empty() && found != rows)
    error = std::to_string(found) + " result texts, not " + std::to_string(rows);
  return error;
}

void BM_BatchJob(benchmark::State& state) {
  const long rows = state.range(0);
  const fs::path script = Script("batch", BatchJob(rows), true);
  for (auto _ : state) {
    const fs::path drawing = FreshCopy(rows);
    const RunResult run = RunProgram(script, drawing);
    if (!run.ok) {
      state.SkipWithError("tallymere failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    if (const std::string error = CheckResults(drawing, rows); !error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(bench::Schedule(rows))) / 1e6;
}
BENCHMARK(BM_BatchJob)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same job in ezdxf (Debian's python3-ezdxf): each count text gets its row's result,
// then the drawing is saved over itself and flushed as QSAVE does.
constexpr char kEzdxfJob[] = R"(import os, sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
xa, xb = float(sys.argv[2]), float(sys.argv[3])
lengths, counts = {}, []
for t in doc.modelspace().query('TEXT'):
    if t.dxf.insert.x == xa: lengths[t.dxf.insert.y] = t
    elif t.dxf.insert.x == xb: counts.append(t)
for t in counts:
    t.dxf.text = '%.1f' % (float(lengths[t.dxf.insert.y].dxf.text) * float(t.dxf.text) / 1000)
doc.save()
fd = os.open(sys.argv[1], os.O_RDONLY); os.fsync(fd); os.close(fd)
)";

void BM_BatchJobEzdxf(benchmark::State& state) {
  const long rows = state.range(0);
  if (!Run({"/usr/bin/python3", "-c", "import ezdxf"}).ok) {
    state.SkipWithError("python3-ezdxf is not installed");
    return;
  }
  for (auto _ : state) {
    const fs::path drawing = FreshCopy(rows);
    const RunResult run =
        Run({"/usr/bin/python3", "-c", kEzdxfJob, drawing.string(),
             std::to_string(kColumnA * kColumnPitch), std::to_string(kColumnB * kColumnPitch)});
    if (!run.ok) {
      state.SkipWithError("the ezdxf script failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    if (const std::string error = CheckResults(drawing, rows); !error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}
BENCHMARK(BM_BatchJobEzdxf)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Load + save with one text changed, and an unchanged load + save, against reading and
// writing the same bytes (cat, cp, sync of the copy), alternating, median of five rounds.
// The time shown is the program's with one text changed; the counters hold the rest.
void BM_DiskFloor(benchmark::State& state) {
  const long rows = state.range(0);
  const fs::path changeOne = Script("change-one", ChangeOne(), true);
  const fs::path unchanged = Script("unchanged", "", true);
  const double bytes = static_cast<double>(fs::file_size(bench::Schedule(rows)));
  for (auto _ : state) {
    std::vector<double> floor, one, none;
    long peakKiB = 0;
    for (int round = 0; round < kRounds; ++round) {
      const fs::path drawing = FreshCopy(rows);
      const fs::path copy = bench::WorkDir() / "floor.dxf";
      const RunResult cat = Run({"/bin/cat", drawing.string()});
      const RunResult cp = Run({"/bin/cp", drawing.string(), copy.string()});
      const RunResult sync = Run({"/bin/sync", copy.string()});
      const RunResult changed = RunProgram(changeOne, drawing);
      const RunResult plain = RunProgram(unchanged, FreshCopy(rows));
      if (!cat.ok || !cp.ok || !sync.ok || !changed.ok || !plain.ok) {
        state.SkipWithError("a run failed");
        return;
      }
      floor.push_back(cat.seconds + cp.seconds + sync.seconds);
      one.push_back(changed.seconds);
      none.push_back(plain.seconds);
      peakKiB = std::max({peakKiB, changed.peakKiB, plain.peakKiB});
    }
    state.SetIterationTime(Median(one));
    state.counters["floor_s"] = Median(floor);
    state.counters["one_changed_s"] = Median(one);
    state.counters["unchanged_s"] = Median(none);
    state.counters["one_changed_x_floor"] = Median(one) / Median(floor);
    state.counters["unchanged_x_floor"] = Median(none) / Median(floor);
    state.counters["peak_x_file"] = static_cast<double>(peakKiB) * 1024.0 / bytes;
  }
}
BENCHMARK(BM_DiskFloor)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// What the save itself costs: each job run with and without QSAVE at its end, the
// difference of the medians of five alternating rounds; an unchanged save, one after one
// text changed, one after every text changed. The time shown is the unchanged save's.
void BM_SaveInProportion(benchmark::State& state) {
  const long rows = state.range(0);
  struct Job {
    std::string name;
    std::string body;
    std::vector<double> with, without;
  };
  std::vector<Job> jobs = {
      {"unchanged", "", {}, {}}, {"one", ChangeOne(), {}, {}}, {"all", ChangeAll(rows), {}, {}}};
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (Job& job : jobs) {
        for (bool save : {false, true}) {
          const RunResult run = RunProgram(Script(job.name, job.body, save), FreshCopy(rows));
          if (!run.ok) {
            state.SkipWithError(("tallymere failed on the " + job.name + " job").c_str());
            return;
          }
          (save ? job.with : job.without).push_back(run.seconds);
        }
      }
    }
    std::vector<double> saves;
    for (const Job& job : jobs) {
      saves.push_back(Median(job.with) - Median(job.without));
      state.counters["save_" + job.name + "_s"] = saves.back();
    }
    state.SetIterationTime(std::max(saves[0], 1e-9));
    state.counters["one_x_unchanged"] = saves[1] / saves[0];
    state.counters["all_x_unchanged"] = saves[2] / saves[0];
  }
}
BENCHMARK(BM_SaveInProportion)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
