#include "cad/dxf/Threads.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace cad::dxf {

namespace {

// Fewer items than this are done on the caller alone: threads would cost more.
constexpr std::size_t kThreadsFrom = 16384;
constexpr unsigned kMostThreads = 8;

}  // namespace

unsigned ThreadsFor(std::size_t work) {
  if (work < kThreadsFrom) return 1;
  // The processors this process may run on, not all the machine has: more threads than
  // those only take turns.
  cpu_set_t allowed;
  const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                             ? CPU_COUNT(&allowed)
                             : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(static_cast<unsigned>(std::max(processors, 1)), 1U, kMostThreads);
}

void OnThreads(unsigned threads, const std::function<void()>& work) {
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // The threads there are, the caller among them, do all the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace cad::dxf
