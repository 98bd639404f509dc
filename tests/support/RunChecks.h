// Checks on a run of the tallymere program, shared by the program and module tests.
#pragma once

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ProgramRun.h"

namespace tallymere_test {

// Both streams of the run, for the trace of a failing check.
inline std::string Shown(const ProgramRun& run) {
  return "stdout: " + run.output + "\nstderr: " + run.errors;
}

// Standard error is empty when `expected` is "", else holds it.
inline testing::AssertionResult ErrorsAre(const ProgramRun& run, const std::string& expected) {
  if (expected.empty()) {
    if (run.errors.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "standard error is not empty";
  }
  if (run.errors.find(expected) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "standard error lacks \"" << expected << "\"";
}

// Every part occurs in text, the first occurrence of each after the first of the one before.
inline testing::AssertionResult InOrder(const std::string& text,
                                        std::initializer_list<std::string> parts) {
  std::size_t previous = 0;
  bool first = true;
  for (const std::string& part : parts) {
    const std::size_t at = text.find(part);
    if (at == std::string::npos)
      return testing::AssertionFailure() << "missing: \"" << part << "\"";
    if (!first && at <= previous)
      return testing::AssertionFailure() << "out of order: \"" << part << "\"";
    previous = at;
    first = false;
  }
  return testing::AssertionSuccess();
}

}  // namespace tallymere_test
