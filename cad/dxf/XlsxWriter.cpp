/*
 * Turns a table of texts into the bytes of a workbook by letting libxlsxwriter write a temporary
 * file and reading that back. FormatXlsx checks the size, has WriteCells fill the one sheet,
 * closes the workbook and only then reads the file. For each cell the text as displayed, not as
 * stored, decides through IsPlainNumber whether it becomes a number or a string. A failure on the
 * way comes back as a message, and the temporary file goes when its object does.
 */
#include "cad/dxf/XlsxWriter.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "cad/db/TextDisplay.h"
#include "cad/win/Utf8.h"

namespace cad::dxf {
namespace {

// A double gives back any decimal of up to 15 significant digits; beyond that the sheet could show
// other digits than the text had.
constexpr std::size_t kMaxSignificantDigits = 15;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The digits after the point of a plain number.
std::size_t Decimals(std::wstring_view number) {
  // For "12.50" the point is at 2 and the size is 5, so 5 - 2 - 1 = 2 decimals.
  const std::size_t point = number.find(L'.');
  return point == std::wstring_view::npos ? 0 : number.size() - point - 1;
}

// A file in the temporary folder that the library writes the workbook to, removed with
// the object.
class TemporaryFile {
 public:
  TemporaryFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tallymere-XXXXXX.xlsx").string();
    // The 5 is the length of ".xlsx", which follows the X's. mkstemps creates the file and puts
    // its real name into pattern.
    const int fd = mkstemps(pattern.data(), 5);
    // The path stays empty, which is how FormatXlsx learns of the failure and why the destructor
    // has nothing to remove.
    if (fd < 0) return;
    // Only the name is needed from here on: the library opens the file itself.
    close(fd);
    m_path = pattern;
  }
  ~TemporaryFile() {
    if (!m_path.empty()) unlink(m_path.c_str());
  }
  // A copy would remove the same file a second time, or while the other object still uses it.
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// The formats that show a number with d decimals, made as needed.
class NumberFormats {
 public:
  explicit NumberFormats(lxw_workbook* book) : m_book(book) {}
  lxw_format* For(std::size_t decimals) {
    // The first request for a count inserts a null pointer, filled in below; later cells with that
    // count share the format. Two decimals give the pattern "0.00". The workbook owns the formats,
    // so nothing is freed here.
    lxw_format*& format = m_formats[decimals];
    if (format == nullptr) {
      format = workbook_add_format(m_book);
      const std::string pattern = decimals == 0 ? "0" : "0." + std::string(decimals, '0');
      format_set_num_format(format, pattern.c_str());
    }
    return format;
  }

 private:
  lxw_workbook* m_book;
  std::map<std::size_t, lxw_format*> m_formats;
};

// Writes every cell; the first library error, or LXW_NO_ERROR.
lxw_error WriteCells(lxw_workbook* book, lxw_worksheet* sheet, const TableCells& rows) {
  NumberFormats formats(book);
  // Rows must be written from the top down: with constant_memory set, the library lets go of a row
  // once a later one is begun.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::wstring shown = cad::DisplayedText(rows[r][c]);
      if (shown.empty()) continue;
      const auto row = static_cast<lxw_row_t>(r);
      const auto column = static_cast<lxw_col_t>(c);
      const std::string utf8 = cad::win::EncodeUtf8(shown);
      // The format keeps the decimals that the double loses: 2.50 is stored as 2.5 but still shown
      // as 2.50.
      const lxw_error status =
          IsPlainNumber(shown)
              ? worksheet_write_number(sheet, row, column, std::strtod(utf8.c_str(), nullptr),
                                       formats.For(Decimals(shown)))
              : worksheet_write_string(sheet, row, column, utf8.c_str(), nullptr);
      if (status != LXW_NO_ERROR) return status;
    }
  }
  return LXW_NO_ERROR;
}

}  // namespace

bool IsPlainNumber(std::wstring_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == L'-';
  if (negative) ++i;
  const std::size_t integerStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::size_t integerDigits = i - integerStart;
  // "0" and "0.5" pass; "007" would lose its zeros as a number, and ".5" or an empty text has no
  // integer digits.
  if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == L'0')) return false;
  std::size_t fractionDigits = 0;
  if (i < text.size() && text[i] == L'.') {
    ++i;
    const std::size_t fractionStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    fractionDigits = i - fractionStart;
    if (fractionDigits == 0) return false;
  }
  // Anything left over, such as an exponent, a unit or a second point, makes the text a string.
  if (i != text.size()) return false;
  std::wstring digits;
  for (wchar_t c : text) {
    if (IsDigit(c)) digits += c;
  }
  // Zeros in front do not count: "0.050" gives the digits "0050", of which two are significant.
  const std::size_t first = digits.find_first_not_of(L'0');
  if (first == std::wstring::npos) return !negative;
  const std::size_t significant = digits.size() - first;
  return significant <= kMaxSignificantDigits;
}

std::optional<std::string> FormatXlsx(const TableCells& rows, std::string* error) {
  auto fail = [&](const std::string& what) -> std::optional<std::string> {
    if (error != nullptr) *error = what;
    return std::nullopt;
  };
  if (rows.size() > LXW_ROW_MAX || (!rows.empty() && rows.front().size() > LXW_COL_MAX)) {
    return fail("the table has more rows or columns than a sheet holds (" +
                std::to_string(LXW_ROW_MAX) + " × " + std::to_string(LXW_COL_MAX) + ").");
  }
  // Declared before the workbook is made, so that each return below removes the file.
  TemporaryFile file;
  if (file.Path().empty()) return fail("no temporary file could be made for the workbook.");
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(file.Path().c_str(), &options);
  if (book == nullptr) return fail("the workbook could not be started.");
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  // A missing sheet becomes an error code instead of a return, so that the workbook is still
  // closed.
  const lxw_error written =
      sheet == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : WriteCells(book, sheet, rows);
  // Closing writes the file and frees the workbook, so it runs even after a failed cell; that
  // earlier error is the one reported.
  const lxw_error closed = workbook_close(book);
  if (written != LXW_NO_ERROR)
    return fail(std::string("a cell could not be written: ") + lxw_strerror(written) + ".");
  if (closed != LXW_NO_ERROR)
    return fail(std::string("the workbook could not be written: ") + lxw_strerror(closed) + ".");
  std::ifstream in(file.Path(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof())
    return fail("the workbook could not be read back from its temporary file.");
  return bytes;
}

}  // namespace cad::dxf
