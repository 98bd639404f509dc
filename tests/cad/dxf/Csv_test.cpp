// The CSV files of TABLEOUT and TABLEIN: what the reader takes and refuses, what the
// writer quotes, and that each reads back what the other wrote; which cells the workbook
// stores as numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cad/dxf/CsvReader.h"
#include "cad/dxf/CsvWriter.h"
#include "cad/dxf/XlsxWriter.h"

namespace {

using cad::dxf::TableCells;

// A row expects either a table or a refusal. When error is not empty, the rows and the code page
// are not looked at.
struct ReadCase {
  const char* name;
  std::string bytes;
  TableCells rows;    // expected when error is empty
  const char* error;  // part of the message, or "" when the file is taken
  UINT codePage = 0;  // the code page the bytes were read in
};

// 钢筋 in UTF-8 and in GBK.
const std::string kSteelUtf8 = "\xE9\x92\xA2\xE7\xAD\x8B";
const std::string kSteelGbk = "\xB8\xD6\xBD\xEE";

// Bytes that are valid UTF-8, with or without a mark, report code page 0; others are tried in the
// given code page, here 936. The NUL row passes its length of 5, because a literal converted
// without one would end at the NUL.
const ReadCase kReadCases[] = {
    {"byte-order mark and CRLF",
     "\xEF\xBB\xBF"
     "a,b\r\nc,d\r\n",
     {{L"a", L"b"}, {L"c", L"d"}},
     ""},
    {"LF, CR and no break at the end",
     "a,b\nc,d\re,f",
     {{L"a", L"b"}, {L"c", L"d"}, {L"e", L"f"}},
     ""},
    {"quoted comma, doubled quote, empty cells",
     "\"x,y\",\"say \"\"hi\"\"\",,\"\"\r\n",
     {{L"x,y", L"say \"hi\"", L"", L""}},
     ""},
    {"blanks kept", " a , b \r\n", {{L" a ", L" b "}}, ""},
    {"an empty row of one column", "a\r\n\r\nb\r\n", {{L"a"}, {L""}, {L"b"}}, ""},
    {"empty file", "", {}, ""},
    {"UTF-8 Chinese", kSteelUtf8 + ",%%C12\r\n", {{L"\u94A2\u7B4B", L"%%C12"}}, ""},
    {"GBK read in the code page", kSteelGbk + ",1\r\n", {{L"\u94A2\u7B4B", L"1"}}, "", 936},
    {"ragged rows", "a,b\r\nc\r\n", {}, "t.csv, line 2: the row has 1 cells, the first row 2."},
    {"line break in a quoted cell",
     "a,\"b\r\nc\"\r\n",
     {},
     "t.csv, line 1: a cell holds a line break"},
    {"unclosed quote", "a,\"b\r\n", {}, "a cell holds a line break"},
    {"unclosed quote at the end", "a,\"b", {}, "t.csv, line 1: a quoted cell is not closed."},
    {"quote inside an unquoted cell", "a\"b\r\n", {}, "a quote inside a cell"},
    {"text after the closing quote", "\"a\"b\r\n", {}, "text after the closing quote"},
    {"NUL", std::string("a\0b\r\n", 5), {}, "NUL"},
    {"neither UTF-8 nor GBK",
     "\xFF\xFF\r\n",
     {},
     "t.csv: the file is neither UTF-8 nor in code page 936."},
};

TEST(CsvReader, TakesOrRefuses) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto table = cad::dxf::ParseCsv(c.bytes, 936, "t.csv", &error);
    if (*c.error != '\0') {
      EXPECT_FALSE(table.has_value());
      // A part of the message is enough, so a row can name the file and line or just the reason.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(table.has_value()) << error;
    EXPECT_EQ(table->rows, c.rows);
    EXPECT_EQ(table->codePage, c.codePage);
  }
}

// A comma, a quote and a leading blank each call for quotes, and an inner quote is doubled. Empty
// cells stay bare, so the second row is five commas and an x.
TEST(CsvWriter, QuotesWhatNeedsItAndReadsBack) {
  const TableCells rows = {{L"plain", L"a,b", L"say \"hi\"", L" pad", L"", L"\u94A2\u7B4B%%C12"},
                           {L"", L"", L"", L"", L"", L"x"}};
  const std::string bytes = cad::dxf::FormatCsv(rows);
  EXPECT_EQ(bytes,
            "\xEF\xBB\xBF"
            "plain,\"a,b\",\"say \"\"hi\"\"\",\" pad\",," +
                kSteelUtf8 + "%%C12\r\n,,,,,x\r\n");
  std::string error;
  const auto back = cad::dxf::ParseCsv(bytes, 936, "t.csv", &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(back->rows, rows);
  // The mark at the start makes the reader take the bytes as UTF-8, although code page 936 was
  // offered.
  EXPECT_EQ(back->codePage, 0u);
}

TEST(CsvReader, RefusesFilesItCannotTake) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tallymere-csv-" + std::to_string(getpid()));
  fs::create_directories(dir / "folder.csv");
  const fs::path big = dir / "big.csv";
  std::ofstream(big).put('a');
  // The size is 100 * 2^20 bytes, well over the limit of 64 MB, and is set without writing that
  // much here.
  fs::resize_file(big, 100u << 20);
  const struct {
    fs::path path;
    const char* error;
  } cases[] = {
      {dir / "folder.csv", "a folder, not a file."},
      {dir / "missing.csv", "no such file."},
      {big, "larger than 64 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string error;
    EXPECT_FALSE(cad::dxf::ReadCsvFile(c.path.string(), 936, &error).has_value());
    // rfind with position 0 matches at the start alone, so the message has to begin with the path
    // as it was given.
    EXPECT_EQ(error.rfind(c.path.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  fs::remove_all(dir);
}

// A cell counts as a number when its text would survive the conversion. Fifteen significant digits
// pass and sixteen do not; 0.000000000000001 passes, as its zeros are not significant. "007", "-0"
// and "1." would come back spelled otherwise.
TEST(XlsxWriter, PlainNumbers) {
  const struct {
    const wchar_t* text;
    bool number;
  } cases[] = {
      {L"0", true},
      {L"12", true},
      {L"-3.25", true},
      {L"0.05", true},
      {L"123456789012345", true},
      {L"1234567890123456", false},
      {L"0.000000000000001", true},
      {L"007", false},
      {L"1.", false},
      {L".5", false},
      {L"-0", false},
      {L"-0.0", false},
      {L"+1", false},
      {L"1e5", false},
      {L"1,000", false},
      {L" 1", false},
      {L"", false},
      {L"-", false},
      {L"\u2300"
       L"12",
       false},
  };
  for (const auto& c : cases) {
    // The rows are named by their index, which the address of the element gives because the loop
    // takes it by reference.
    SCOPED_TRACE(testing::Message() << "text #" << (&c - cases));
    EXPECT_EQ(cad::dxf::IsPlainNumber(c.text), c.number);
  }
}

}  // namespace
