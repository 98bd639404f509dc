// The DXF corpora the real-file tests read: the project's own drawings in this folder,
// which are always there, and the shared corpus of other programs' drawings, found
// through the CMake cache option TALLYMERE_SHARED_CORPUS. A missing corpus skips its
// tests, except where it is required: the own one always, the shared one under CI=true.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tallymere_test {

struct Corpus {
  std::string name;  // "Own" or "Shared", the test's parameter name
  std::filesystem::path dir;
  bool required = false;
};

Corpus OwnCorpus();
Corpus SharedCorpus();

// Both, for INSTANTIATE_TEST_SUITE_P; the parameter's name is the corpus's.
std::vector<Corpus> BothCorpora();
std::string CorpusName(const ::testing::TestParamInfo<Corpus>& info);

// The corpus's .dxf files, sorted by name; empty when its folder is not there.
std::vector<std::filesystem::path> DxfFiles(const Corpus& corpus);

// Empty when the corpus has drawings; else a message saying where none were found.
std::string Missing(const Corpus& corpus);

inline void PrintTo(const Corpus& corpus, std::ostream* out) { *out << corpus.name; }

}  // namespace tallymere_test

// Ends the test when the corpus has no drawings: a skip, or a failure where it is required.
#define TALLYMERE_NEED_CORPUS(corpus)                                       \
  do {                                                                      \
    const ::tallymere_test::Corpus& need_ = (corpus);                       \
    const std::string missing_ = ::tallymere_test::Missing(need_);          \
    if (!missing_.empty()) {                                                \
      if (need_.required) FAIL() << missing_ << ", which is required here"; \
      GTEST_SKIP() << missing_;                                             \
    }                                                                       \
  } while (false)
