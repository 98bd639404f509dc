// Reading a table from a CSV file, as RFC 4180 lays it out, for texts to be typed back
// into a drawing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/sdk/WinApi.h"

namespace cad::dxf {

// Rows of cells, top to bottom, each row's cells left to right.
using TableCells = std::vector<std::vector<std::wstring>>;

// The largest CSV file read; a table's file is far smaller.
inline constexpr std::size_t kMaxCsvBytes = 64u << 20;

struct CsvTable {
  TableCells rows;  // every row has as many cells as the first
  // The bytes were not UTF-8 and were read in this code page instead; 0 when UTF-8.
  UINT codePage = 0;
};

// Parses CSV bytes. A UTF-8 byte-order mark at the start is dropped; bytes that are not
// UTF-8 are read in fallbackCodePage (a file an old spreadsheet saved in the system's
// code page). Records end at CRLF, LF or CR, the last one also at the end; a cell in
// double quotes may hold commas and doubled quotes. Refused, with *error
// ("<name>, line <n>: <what>"): text in neither encoding, a NUL, an unclosed quote, a
// quote inside an unquoted cell or text after a closing one, a line break inside a cell
// (a single-line text cannot hold one), and rows of different lengths. An empty file is
// a table of no rows.
std::optional<CsvTable> ParseCsv(std::string_view bytes, UINT fallbackCodePage,
                                 std::string_view name, std::string* error);

// Reads and parses the file at path (UTF-8) as ParseCsv; refuses, with *error, a folder,
// a file that cannot be read, and a file larger than kMaxCsvBytes.
std::optional<CsvTable> ReadCsvFile(const std::string& path, UINT fallbackCodePage,
                                    std::string* error);

}  // namespace cad::dxf
