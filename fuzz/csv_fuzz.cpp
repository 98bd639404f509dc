// Arbitrary bytes as a CSV file of a table (UTF-8, or GBK read as code page 936): the
// reader either gives a table whose rows are all as long as the first, which the writer
// turns into bytes the reader gives back unchanged, or refuses with a message naming
// the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/dxf/CsvReader.h"
#include "cad/dxf/CsvWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto table = cad::dxf::ParseCsv(bytes, 936, "fuzz.csv", &error);
  if (!table) {
    if (error.rfind("fuzz.csv", 0) != 0) std::abort();
    return 0;
  }
  for (const auto& row : table->rows) {
    if (row.size() != table->rows.front().size()) std::abort();
  }
  const auto again = cad::dxf::ParseCsv(cad::dxf::FormatCsv(table->rows), 936, "again.csv", &error);
  if (!again || again->codePage != 0 || again->rows != table->rows) std::abort();
  return 0;
}
