/*
 * Names the two drawing corpora and lists their files. DxfFiles does the lookup, and Missing turns
 * an empty list into the message on which TALLYMERE_NEED_CORPUS skips or fails a test.
 */
#include "tests/support/Corpus.h"

#include "tests/support/Ci.h"

#include <algorithm>

namespace tallymere_test {

Corpus OwnCorpus() { return {"Own", TALLYMERE_OWN_CORPUS, true}; }

Corpus SharedCorpus() {
  // Under CI a clone without the shared corpus must not pass quietly.
  return {"Shared", TALLYMERE_SHARED_CORPUS, UnderCi()};
}

std::vector<Corpus> BothCorpora() { return {OwnCorpus(), SharedCorpus()}; }

std::string CorpusName(const ::testing::TestParamInfo<Corpus>& info) { return info.param.name; }

std::vector<std::filesystem::path> DxfFiles(const Corpus& corpus) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With an error code, a missing folder gives an empty list instead of an exception.
  if (!std::filesystem::is_directory(corpus.dir, error)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(corpus.dir, error)) {
    if (entry.path().extension() == ".dxf") files.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting keeps runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

std::string Missing(const Corpus& corpus) {
  if (!DxfFiles(corpus).empty()) return "";
  return "no DXF drawings in the " + corpus.name + " corpus at " + corpus.dir.string();
}

}  // namespace tallymere_test
