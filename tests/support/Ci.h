// CI sets CI=true. There every tool scripts/deps.sh installs must be present, so a test
// that finds one missing fails instead of passing quietly as a skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace tallymere_test {

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace tallymere_test

// Ends the test for something missing: a skip, or a failure under CI.
#define TALLYMERE_SKIP_UNLESS_CI(message)                                        \
  do {                                                                           \
    if (::tallymere_test::UnderCi()) FAIL() << message << ", which CI requires"; \
    GTEST_SKIP() << message;                                                     \
  } while (false)
