/*
 * Copies whole files in binary mode, so line endings and zero bytes come through unchanged in both
 * directions.
 */
#include "tests/support/Files.h"

#include <fstream>
#include <sstream>

namespace tallymere_test {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tallymere_test
