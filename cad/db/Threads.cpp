/*
 * Spreads work over short-lived threads: the caller and its helpers run the same function, and in
 * ForEachPart they draw part numbers from a shared counter until none is left. The helpers are
 * joined before the state they share goes out of scope.
 */
#include "cad/db/Threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>

namespace cad::db {

namespace {

// Fewer items than this are done on the caller alone: threads would cost more.
constexpr std::size_t kThreadsFrom = 16384;
constexpr unsigned kMostThreads = 8;

}  // namespace

unsigned Processors() {
  cpu_set_t allowed;
  const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                             ? CPU_COUNT(&allowed)
                             : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(static_cast<unsigned>(std::max(processors, 1)), 1U, kMostThreads);
}

unsigned ThreadsFor(std::size_t work) { return work < kThreadsFrom ? 1 : Processors(); }

Helpers::Helpers(unsigned threads, const std::function<void()>& work) {
  try {
    // Counts from 1 because the caller is one of the threads: 4 starts three, 0 or 1 none.
    for (unsigned t = 1; t < threads; ++t) m_threads.emplace_back(work);
  } catch (const std::system_error&) {
    // The threads there are, the caller among them, do all the work.
  }
}

Helpers::~Helpers() {
  for (std::thread& thread : m_threads) thread.join();
}

void OnThreads(unsigned threads, const std::function<void()>& work) {
  // If work throws on the caller, the destructor still joins; a throw escaping on a helper ends
  // the process.
  const Helpers helpers(threads, work);
  work();
}

void ForEachPart(std::size_t parts, unsigned threads,
                 const std::function<void(std::size_t)>& part) {
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::exception_ptr failed;
  OnThreads(static_cast<unsigned>(std::min<std::size_t>(threads, parts)), [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < parts;) {
      try {
        part(k);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(lock);
        // Keeps the first exception only; the loop goes on to the remaining parts.
        if (!failed) failed = std::current_exception();
      }
    }
  });
  if (failed) std::rethrow_exception(failed);
}

}  // namespace cad::db
