// Writing a table as a CSV file that spreadsheets open with its characters intact.
#pragma once

#include <string>

#include "cad/dxf/CsvReader.h"

namespace cad::dxf {

// The table as CSV bytes: a UTF-8 byte-order mark (so that spreadsheets read the file as
// UTF-8), then each row's cells separated by commas and ended by CRLF. A cell that holds
// a comma, a double quote, a line break or a blank at either end is put in double quotes,
// with its quotes doubled (RFC 4180). ParseCsv reads the bytes back to the same table.
std::string FormatCsv(const TableCells& rows);

}  // namespace cad::dxf
