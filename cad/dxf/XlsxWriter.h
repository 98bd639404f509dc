// Writing a table as an .xlsx workbook (through libxlsxwriter).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cad/dxf/CsvReader.h"

namespace cad::dxf {

// True when text reads as a plain number that a spreadsheet keeps as it is: an optional
// minus, digits without a leading zero, optionally a point and more digits, at most 15
// significant digits in all, not zero with a minus.
bool IsPlainNumber(std::wstring_view text);

// The bytes of a workbook of one sheet holding the table, cell (r, c) at row r and column
// c. Each cell shows what the text draws (cad::DisplayedText: %%C as the diameter sign
// ...); a cell that then is a plain number is stored as a number shown with as many
// decimals as it was written with, every other cell as a string. Nothing, with *error,
// when the table does not fit a sheet or the library fails.
std::optional<std::string> FormatXlsx(const TableCells& rows, std::string* error);

}  // namespace cad::dxf
