/*
 * Turns the bytes of a CSV file into rows of wide-character cells, or refuses the file with a
 * message naming the place. ReadCsvFile checks the kind and size of the file and hands its bytes
 * to ParseCsv, which drops the byte-order mark, has DecodeFile choose the encoding and runs a
 * Parser over the text. The Parser moves a single position forward through rows and cells, and the
 * first error ends the whole parse without a partial table.
 */
#include "cad/dxf/CsvReader.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "cad/win/Utf8.h"

namespace cad::dxf {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }

// The text of the file: UTF-8, or else the fallback code page. False when neither reads
// it (the stand-in's conversion marks undecodable bytes with U+FFFD, which no code page
// encodes).
bool DecodeFile(std::string_view bytes, UINT fallbackCodePage, std::wstring& text, UINT& codePage) {
  codePage = 0;
  // UTF-8 goes first because its rules are strict enough to reject most text in other encodings,
  // whereas a code page conversion accepts nearly any bytes.
  if (cad::win::DecodeUtf8(bytes, text)) return true;
  if (fallbackCodePage == CP_UTF8) return false;
  const int length = static_cast<int>(bytes.size());
  // The first call only measures, so that text can be sized before the second one fills it.
  const int needed = MultiByteToWideChar(fallbackCodePage, 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  text.assign(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(fallbackCodePage, 0, bytes.data(), length, text.data(), needed);
  codePage = fallbackCodePage;
  return text.find(L'\uFFFD') == std::wstring::npos;
}

// Keeps a reference to the text, which must outlive it, and serves for one Run. m_line counts
// records, which equals the line in the file because no cell may hold a line break.
class Parser {
 public:
  Parser(const std::wstring& text, std::string_view name, std::string* error)
      : m_text(text), m_name(name), m_error(error) {}

  std::optional<TableCells> Run() {
    TableCells rows;
    while (m_at < m_text.size()) {
      std::vector<std::wstring> row;
      if (!ReadRow(row)) return std::nullopt;
      if (!rows.empty() && row.size() != rows.front().size()) {
        Fail("the row has " + std::to_string(row.size()) + " cells, the first row " +
             std::to_string(rows.front().size()) + ".");
        return std::nullopt;
      }
      rows.push_back(std::move(row));
      ++m_line;
    }
    return rows;
  }

 private:
  // Returns false so that the reading methods can report and give up in one statement.
  bool Fail(const std::string& what) {
    if (m_error != nullptr)
      *m_error = std::string(m_name) + ", line " + std::to_string(m_line) + ": " + what;
    return false;
  }

  // One record, up to and including its line break.
  bool ReadRow(std::vector<std::wstring>& row) {
    for (;;) {
      std::wstring cell;
      if (!ReadCell(cell)) return false;
      row.push_back(std::move(cell));
      if (m_at == m_text.size()) return true;
      const wchar_t c = m_text[m_at++];
      // A comma always promises another cell: "a," at the end of the text gives two cells, the
      // second empty.
      if (c == L',') continue;
      // CRLF is taken as one break; otherwise the LF would start an extra row with one empty cell.
      if (c == L'\r' && m_at < m_text.size() && m_text[m_at] == L'\n') ++m_at;
      return true;
    }
  }

  // One cell; stops before the comma or line break that ends it.
  bool ReadCell(std::wstring& cell) {
    // Only a quote as the very first character makes a quoted cell. With a blank before it, the
    // cell is read as unquoted and the quote is refused.
    if (m_at < m_text.size() && m_text[m_at] == L'"') return ReadQuoted(cell);
    const std::size_t start = m_at;
    while (m_at < m_text.size() && m_text[m_at] != L',' && !IsLineBreak(m_text[m_at])) {
      if (m_text[m_at] == L'"') return Fail("a quote inside a cell that does not start with one.");
      if (m_text[m_at] == L'\0') return Fail("the file holds a NUL character.");
      ++m_at;
    }
    // Blanks at either end are kept as part of the cell.
    cell.assign(m_text, start, m_at - start);
    return true;
  }

  // Reads the cell "5"" pipe" as 5" pipe: the doubled quote gives one, and the single quote after
  // it closes the cell. The position is left on the comma or line break for ReadRow.
  bool ReadQuoted(std::wstring& cell) {
    ++m_at;
    for (;;) {
      if (m_at == m_text.size()) return Fail("a quoted cell is not closed.");
      const wchar_t c = m_text[m_at++];
      if (c == L'"') {
        if (m_at < m_text.size() && m_text[m_at] == L'"') {
          cell += L'"';
          ++m_at;
          continue;
        }
        if (m_at < m_text.size() && m_text[m_at] != L',' && !IsLineBreak(m_text[m_at])) {
          return Fail("text after the closing quote of a cell.");
        }
        return true;
      }
      if (IsLineBreak(c))
        return Fail("a cell holds a line break, which a single-line text cannot hold.");
      if (c == L'\0') return Fail("the file holds a NUL character.");
      cell += c;
    }
  }

  const std::wstring& m_text;
  std::string_view m_name;
  std::string* m_error;
  std::size_t m_at = 0;
  std::size_t m_line = 1;
};

}  // namespace

std::optional<CsvTable> ParseCsv(std::string_view bytes, UINT fallbackCodePage,
                                 std::string_view name, std::string* error) {
  // The mark goes before decoding, or it would become the first character of the first cell.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  CsvTable table;
  std::wstring text;
  if (!DecodeFile(bytes, fallbackCodePage, text, table.codePage)) {
    if (error != nullptr) {
      *error = std::string(name) + ": the file is neither UTF-8 nor in code page " +
               std::to_string(fallbackCodePage) + ".";
    }
    return std::nullopt;
  }
  std::optional<TableCells> rows = Parser(text, name, error).Run();
  if (!rows) return std::nullopt;
  table.rows = std::move(*rows);
  return table;
}

std::optional<CsvTable> ReadCsvFile(const std::string& path, UINT fallbackCodePage,
                                    std::string* error) {
  auto fail = [&](const std::string& what) -> std::optional<CsvTable> {
    if (error != nullptr) *error = path + ": " + what;
    return std::nullopt;
  };
  struct stat info;
  // The kind of file is settled before it is opened, since opening a pipe, for one, could wait for
  // a writer.
  if (stat(path.c_str(), &info) != 0) return fail("no such file.");
  if (S_ISDIR(info.st_mode)) return fail("a folder, not a file.");
  if (!S_ISREG(info.st_mode)) return fail("not a regular file.");
  const std::string tooLarge = "larger than " + std::to_string(kMaxCsvBytes >> 20) +
                               " MB, more than a table's CSV file holds.";
  if (static_cast<std::size_t>(info.st_size) > kMaxCsvBytes) return fail(tooLarge);
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("the file cannot be read.");
  // The parentheses around the first iterator keep this from being parsed as the declaration of a
  // function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("the file cannot be read.");
  // The size is tested again because the file may have grown since stat.
  if (bytes.size() > kMaxCsvBytes) return fail(tooLarge);
  return ParseCsv(bytes, fallbackCodePage, path, error);
}

}  // namespace cad::dxf
