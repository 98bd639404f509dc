/*
 * Joins the rows into one wide string, quoting cells where needed, and encodes the whole text in a
 * single step at the end.
 */
#include "cad/dxf/CsvWriter.h"

#include "cad/win/Utf8.h"

namespace cad::dxf {
namespace {

bool NeedsQuotes(const std::wstring& cell) {
  // front and back need at least one character, so the empty cell is answered before they are
  // called.
  if (cell.empty()) return false;
  if (cell.front() == L' ' || cell.back() == L' ') return true;
  return cell.find_first_of(L",\"\r\n") != std::wstring::npos;
}

void AppendCell(std::wstring& out, const std::wstring& cell) {
  if (!NeedsQuotes(cell)) {
    out += cell;
    return;
  }
  out += L'"';
  for (wchar_t c : cell) {
    if (c == L'"') out += L'"';
    out += c;
  }
  out += L'"';
}

}  // namespace

std::string FormatCsv(const TableCells& rows) {
  std::wstring text;
  for (const std::vector<std::wstring>& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) text += L',';
      AppendCell(text, row[c]);
    }
    text += L"\r\n";
  }
  return "\xEF\xBB\xBF" + cad::win::EncodeUtf8(text);
}

}  // namespace cad::dxf
