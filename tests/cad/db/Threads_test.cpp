// Parts of a job run on helper threads: each exactly once, whatever the threads, and a
// part's failure reaches the caller only after every part has ended.
#include "cad/db/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace cad::db {
namespace {

TEST(Threads, EveryPartRunsOnceAndAFailureComesAfterAll) {
  const struct {
    std::size_t parts;
    unsigned threads;
    long failing;  // the part that throws, -1 for none
  } cases[] = {{0, 4, -1}, {1, 4, -1}, {37, 1, -1}, {37, 8, -1}, {200, 3, 5}, {200, 8, 199}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.parts) + " parts on " + std::to_string(c.threads) +
                 " threads, failing " + std::to_string(c.failing));
    std::vector<std::atomic<int>> runs(c.parts);
    auto job = [&] {
      ForEachPart(c.parts, c.threads, [&](std::size_t k) {
        ++runs[k];
        if (static_cast<long>(k) == c.failing) throw std::runtime_error("part failed");
      });
    };
    if (c.failing < 0)
      EXPECT_NO_THROW(job());
    else
      EXPECT_THROW(job(), std::runtime_error);
    for (std::size_t k = 0; k < c.parts; ++k) EXPECT_EQ(runs[k].load(), 1) << "part " << k;
  }
}

}  // namespace
}  // namespace cad::db
