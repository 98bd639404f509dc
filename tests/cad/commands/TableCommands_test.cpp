// TABLEOUT and TABLEIN run by the tallymere program on scripts: the round trip on the
// example schedule (R2018, UTF-8) and on an R2000 GBK schedule, the workbook read back by
// an independent reader (python3-openpyxl), the rows and columns found for texts of every
// justification and of mixed heights, and the files and tables that change nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Ci.h"
#include "tests/support/Files.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

using tallymere_test::ReadFile;

namespace fs = std::filesystem;
using tallymere_test::ProgramRun;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;

// Chinese texts, in UTF-8 and in GBK (code page 936).
#define STEEL_TABLE "\xE9\x92\xA2\xE7\xAD\x8B\xE8\xA1\xA8"  // 钢筋表
#define NUMBER_UTF8 "\xE7\xBC\x96\xE5\x8F\xB7"              // 编号
#define NUMBER_GBK "\xB1\xE0\xBA\xC5"
#define DIAMETER_GBK "\xD6\xB1\xBE\xB6"  // 直径
#define DIAMETER_UTF8 "\xE7\x9B\xB4\xE5\xBE\x84"
#define COUNT_GBK "\xB8\xF9\xCA\xFD"  // 根数
#define COUNT_UTF8 "\xE6\xA0\xB9\xE6\x95\xB0"
#define STEEL_GBK "\xB8\xD6\xBD\xEE"  // 钢筋
#define STEEL_UTF8 "\xE9\x92\xA2\xE7\xAD\x8B"
#define TOTAL_UTF8 "\xE5\x90\x88\xE8\xAE\xA1"  // 合计
#define DIAMETER_SIGN "\xE2\x8C\x80"           // ⌀
#define BOM "\xEF\xBB\xBF"

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An R2000 drawing in code page 936 whose texts, left-justified and 2.5 high, stand at
// (20 * column, -8 * row) with the GBK strings given, row by row.
std::string GbkSchedule(const std::vector<std::vector<std::string>>& rows) {
  std::string dxf =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n"
      "  9\n$HANDSEED\n  5\n400\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n "
      "70\n1\n"
      "  0\nLAYER\n  5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  "
      "2\n0\n 70\n0\n 62\n7\n"
      "  6\nContinuous\n  0\nENDTAB\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n";
  int handle = 0x100;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].empty()) continue;
      char head[160];
      std::snprintf(head, sizeof head,
                    "  0\nTEXT\n  5\n%X\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n "
                    "10\n%d.0\n 20\n%d.0\n 30\n0.0\n",
                    handle++, 20 * static_cast<int>(c), -8 * static_cast<int>(r));
      dxf += head;
      dxf += " 40\n2.5\n  1\n" + rows[r][c] + "\n100\nAcDbText\n";
    }
  }
  return dxf + "  0\nENDSEC\n  0\nEOF\n";
}

// The cells of the workbook's one sheet as python3-openpyxl reads them, a row a line,
// cells separated by "|": "s:TEXT", "n:VALUE@FORMAT", or nothing for an empty cell.
// Empty when the reader is not installed.
std::string WorkbookCells(const fs::path& book) {
  const std::string script =
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "print(len(ws.parent.sheetnames), ws.max_row, ws.max_column)\n"
      "for row in ws.iter_rows():\n"
      "    out = []\n"
      "    for c in row:\n"
      "        if c.value is None: out.append('')\n"
      "        elif isinstance(c.value, str): out.append('s:' + c.value)\n"
      "        else: out.append('n:%s@%s' % (c.value, c.number_format))\n"
      "    print('|'.join(out))\n";
  const fs::path file = book.parent_path() / "cells.py";
  std::ofstream(file) << script;
  const std::string command = "PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + file.string() + "' '" +
                              book.string() + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    if (pclose(pipe) != 0) return "reader failed: " + output;
  }
  return output;
}

bool HasOpenpyxl() { return std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") == 0; }

// The one line in which two files of the same length in lines differ, or a note saying
// how they differ otherwise.
std::string OnlyChange(const std::string& before, const std::string& after) {
  const std::vector<std::string> a = Lines(before);
  const std::vector<std::string> b = Lines(after);
  if (a.size() != b.size()) return "line counts differ";
  std::string change;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (!change.empty()) return "more than one line differs";
    change = a[i] + " -> " + b[i];
  }
  return change;
}

struct RoundTrip {
  const char* name;
  std::string drawing;                // its bytes
  std::string selection;              // the answer to "Select objects:", Enter included
  const char* shape;                  // "R rows × C columns"
  std::vector<std::string> csvLines;  // every line of the CSV, without the CRLF
  std::string workbook;               // the cells as WorkbookCells shows them
  std::string oldCell;                // one cell of the CSV, changed in it to newCell
  std::string newCell;
  std::string drawingChange;  // the one line of the saved drawing that changes
};

std::vector<RoundTrip> RoundTrips() {
  return {
      {"example schedule, R2018 UTF-8",
       ReadFile(fs::path(TALLYMERE_SOURCE_DIR) / "examples/schedule.dxf"),
       "w\n-1,-73\n146,18\n\n",
       "11 rows \xC3\x97 6 columns",
       {BOM STEEL_TABLE ",,,,,",
        NUMBER_UTF8 "," DIAMETER_UTF8 ",\xE5\x8D\x95\xE6\xA0\xB9\xE9\x95\xBF(mm)," COUNT_UTF8
                    ",\xE6\x80\xBB\xE9\x95\xBF(m),\xE9\x87\x8D\xE9\x87\x8F(kg)",
        "1,%%C12,3250,24,0,0", "2,%%C14,5600,16,0,0", "3,%%C16,4175,32,0,0", "4,%%C20,6000,12,0,0",
        "5,%%C25,7350,8,0,0", "6,%%C8,1250,96,0,0", "7,%%C12,2900,10,0,0", "8,%%C16,1500,22,0,0",
        TOTAL_UTF8 ",,,,,0"},
       "1 11 6\ns:" STEEL_TABLE "|||||\n"
       "s:" NUMBER_UTF8 "|s:" DIAMETER_UTF8
       "|s:\xE5\x8D\x95\xE6\xA0\xB9\xE9\x95\xBF(mm)|s:" COUNT_UTF8
       "|s:\xE6\x80\xBB\xE9\x95\xBF(m)|s:\xE9\x87\x8D\xE9\x87\x8F(kg)\n"
       "n:1@0|s:" DIAMETER_SIGN "12|n:3250@0|n:24@0|n:0@0|n:0@0\n"
       "n:2@0|s:" DIAMETER_SIGN "14|n:5600@0|n:16@0|n:0@0|n:0@0\n"
       "n:3@0|s:" DIAMETER_SIGN "16|n:4175@0|n:32@0|n:0@0|n:0@0\n"
       "n:4@0|s:" DIAMETER_SIGN "20|n:6000@0|n:12@0|n:0@0|n:0@0\n"
       "n:5@0|s:" DIAMETER_SIGN "25|n:7350@0|n:8@0|n:0@0|n:0@0\n"
       "n:6@0|s:" DIAMETER_SIGN "8|n:1250@0|n:96@0|n:0@0|n:0@0\n"
       "n:7@0|s:" DIAMETER_SIGN "12|n:2900@0|n:10@0|n:0@0|n:0@0\n"
       "n:8@0|s:" DIAMETER_SIGN "16|n:1500@0|n:22@0|n:0@0|n:0@0\n"
       "s:" TOTAL_UTF8 "|||||n:0@0\n",
       "4175",
       "4200",
       "4175 -> 4200"},
      {"R2000 GBK schedule",
       GbkSchedule({{NUMBER_GBK, DIAMETER_GBK, COUNT_GBK, "kg"},
                    {"1", "%%C12", "24", "12.50"},
                    {"2", "%%c14", "", "%%p0.5"},
                    {"3", "%%132", "8", "90%%d"}}),
       "ALL\n\n",
       "4 rows \xC3\x97 4 columns",
       {BOM NUMBER_UTF8 "," DIAMETER_UTF8 "," COUNT_UTF8 ",kg", "1,%%C12,24,12.50",
        "2,%%c14,,%%p0.5", "3,%%132,8,90%%d"},
       "1 4 4\ns:" NUMBER_UTF8 "|s:" DIAMETER_UTF8 "|s:" COUNT_UTF8 "|s:kg\n"
       "n:1@0|s:" DIAMETER_SIGN "12|n:24@0|n:12.5@0.00\n"
       "n:2@0|s:" DIAMETER_SIGN "14||s:\xC2\xB1"
       "0.5\n"
       "n:3@0|s:\xE2\x85\xA2|n:8@0|s:90\xC2\xB0\n",
       COUNT_UTF8,
       STEEL_UTF8,
       COUNT_GBK " -> " STEEL_GBK},
  };
}

TEST(TableCommands, RoundTripChangesExactlyTheChangedText) {
  const bool openpyxl = HasOpenpyxl();
  for (const RoundTrip& c : RoundTrips()) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    folder.Write("plan.dxf", c.drawing);
    ProgramRun out = RunScript(
        folder, "TABLEOUT\n" + c.selection + "t.csv\nTABLEOUT\n" + c.selection + "t.xlsx\n",
        {"--no-module", "plan.dxf"});
    ASSERT_EQ(out.status, 0) << Shown(out);
    EXPECT_TRUE(
        tallymere_test::InOrder(out.output, {"Wrote " + std::string(c.shape) + " to t.csv.",
                                             "Wrote " + std::string(c.shape) + " to t.xlsx."}))
        << Shown(out);

    std::string csv = ReadFile(folder.Path() / "t.csv");
    std::string expected;
    for (const std::string& line : c.csvLines) expected += line + "\r\n";
    EXPECT_EQ(csv, expected);
    if (openpyxl) {
      EXPECT_EQ(WorkbookCells(folder.Path() / "t.xlsx"), c.workbook);
    }

    const std::size_t at = csv.find("," + c.oldCell + ",");
    ASSERT_NE(at, std::string::npos);
    csv.replace(at + 1, c.oldCell.size(), c.newCell);
    folder.Write("t.csv", csv);
    ProgramRun in = RunScript(folder, "TABLEIN\n" + c.selection + "t.csv\nQSAVE\n",
                              {"--no-module", "plan.dxf"});
    ASSERT_EQ(in.status, 0) << Shown(in);
    EXPECT_NE(in.output.find("Changed 1 text.\n"), std::string::npos) << Shown(in);
    EXPECT_EQ(OnlyChange(c.drawing, ReadFile(folder.Path() / "plan.dxf")), c.drawingChange);
  }
  if (!openpyxl)
    TALLYMERE_SKIP_UNLESS_CI("python3-openpyxl is not installed: the workbooks were not read back");
}

struct LayoutCase {
  const char* name;
  std::string texts;  // TEXT commands
  std::string csv;    // the table TABLEOUT writes, without the byte-order mark
  std::vector<std::string> present;
};

// TEXT at a point with a justification, height and string ("Left" asks no keyword).
std::string Text(const char* justification, const char* point, const char* height,
                 const char* text) {
  const std::string j = justification;
  const std::string start = j == "Left" ? std::string(point) : "J\n" + j + "\n" + point;
  // Align asks neither height nor rotation, Fit no rotation.
  if (j == "Align") return "TEXT\nJ\nA\n" + std::string(point) + "\n" + text + "\n\n";
  if (j == "Fit") return "TEXT\nJ\nF\n" + std::string(point) + "\n" + height + "\n" + text + "\n\n";
  return "TEXT\n" + start + "\n" + height + "\n0\n" + text + "\n\n";
}

const LayoutCase kLayoutCases[] = {
    {"every justification, heights mixed in each row, made bottom up and right to left",
     // Each column's texts share a reference point x: the typed point, or the second
     // point of aligned and fit texts. Rows at y 0, -10, -20. Left-justified texts are
     // read at their insertion point, as the calculator reads them: the top-left text of
     // height 2 is typed 2 above its row, the middle-left one of 2.5 sits 1.25 below it.
     Text("Fit", "150,-20\n160,-20", "2", "f3") + Text("Fit", "150,0\n160,0", "5", "f1") +
         Text("Align", "130,-10\n140,-10", "", "a2") + Text("BR", "120,-20", "2", "br3") +
         Text("MC", "100,-10", "3", "mc2") + Text("TL", "80,2", "2", "tl1") +
         Text("Middle", "60,-20", "3", "m3") + Text("Center", "40,-10", "2", "c2") +
         Text("Right", "20,0", "4", "r1") + Text("Left", "0,-20", "2.5", "l3") +
         Text("Left", "0,0", "2.5", "l1") + Text("ML", "100,0", "2.5", "mc1") +
         Text("BC", "40,-20", "5", "c3"),
     "l1,r1,,,tl1,mc1,,,f1\r\n,,c2,,,mc2,,a2,\r\nl3,,c3,m3,,,br3,,f3\r\n",
     {"Wrote 3 rows \xC3\x97 9 columns to out.csv."}},
    {"within half the median height: one row; just past it: the next",
     // Median height 2.5 (the title's 10 does not move it): tolerance 1.25.
     Text("Left", "0,0", "2.5", "a") + Text("Left", "10,-1.2", "2.5", "b") +
         Text("Left", "0,-1.3", "2.5", "c") + Text("Left", "11.2,-10", "2.5", "d") +
         Text("Left", "30,5", "10", "title"),
     ",,title\r\na,b,\r\nc,,\r\n,d,\r\n",
     {"Wrote 4 rows \xC3\x97 3 columns"}},
    {"two texts in a cell: joined left to right, reported once",
     Text("Left", "1,0", "2.5", "x") + Text("Left", "0,0.5", "2.5", "w") +
         Text("Left", "10,0", "2.5", "y") + Text("Left", "10.5,-8", "2.5", "v") +
         Text("Left", "10,-8", "2.5", "u"),
     "w x,y\r\n,u v\r\n",
     {"2 cells hold more than one text; they are joined with a space.\n"}},
    {"quotes and commas in texts",
     Text("Left", "0,0", "2.5", "say \"5,6\"") + Text("Left", "20,0", "2.5", " lead"),
     "\"say \"\"5,6\"\"\",\" lead\"\r\n",
     {"Wrote 1 rows"}},
};

TEST(TableCommands, FindsRowsAndColumns) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const ProgramRun run = RunScript(folder, c.texts + "TABLEOUT\nALL\n\nout.csv\n");
    ASSERT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(ReadFile(folder.Path() / "out.csv"), BOM + c.csv);
    for (const std::string& part : c.present)
      EXPECT_NE(run.output.find(part), std::string::npos) << part << Shown(run);
  }
}

// A table of two rows and two columns with its bottom-right cell empty.
const std::string kSmallTable = Text("Left", "0,0", "2.5", "a") + Text("Left", "10,0", "2.5", "b") +
                                Text("Left", "0,-5", "2.5", "c");

struct InCase {
  const char* name;
  std::string
      csv;  // the bytes of in.csv; "folder" makes a folder of that name, "big" a 100 MB file
  int status;
  std::vector<std::string> present;  // in the transcript (and standard error)
  std::vector<std::string> texts;  // the strings of the three texts afterwards, as LIST shows them
};

const InCase kInCases[] = {
    {"nothing differs", "a,b\r\nc,\r\n", 0, {"Changed 0 texts.\n"}, {"a", "b", "c"}},
    {"one cell differs", BOM "a,B\r\nc,\r\n", 0, {"Changed 1 text.\n"}, {"a", "B", "c"}},
    {"an empty cell empties its text; a value without a text is counted",
     "\"\",b\nc,new\n",
     0,
     {"1 value has no text to go into.\nChanged 1 text.\n"},
     {"", "b", "c"}},
    {"GBK from an old spreadsheet",
     STEEL_GBK ",b\r\nc,\r\n",
     0,
     {"in.csv is not UTF-8; it was read in the drawing's code page 936.\n", "Changed 1 text."},
     {STEEL_UTF8, "b", "c"}},
    {"more columns",
     "a,b,x\r\nc,,\r\n",
     1,
     {"The table has 2\xC3\x97"
      "2 cells; in.csv has 2\xC3\x97"
      "3."},
     {"a", "b", "c"}},
    {"fewer rows",
     "a,b\r\n",
     1,
     {"The table has 2\xC3\x97"
      "2 cells; in.csv has 1\xC3\x97"
      "2."},
     {"a", "b", "c"}},
    {"ragged rows",
     "x,y\r\nz\r\n",
     1,
     {"in.csv, line 2: the row has 1 cells, the first row 2. Nothing was changed."},
     {"a", "b", "c"}},
    {"a line break in a quoted cell",
     "x,\"y\r\nz\"\r\nc,\r\n",
     1,
     {"in.csv, line 1: a cell holds a line break"},
     {"a", "b", "c"}},
    {"neither UTF-8 nor GBK",
     "\xFF,b\r\nc,\r\n",
     1,
     {"in.csv: the file is neither UTF-8 nor in code page 936."},
     {"a", "b", "c"}},
    {"a folder",
     "folder",
     1,
     {"in.csv: a folder, not a file. Nothing was changed."},
     {"a", "b", "c"}},
    {"a file of 100 MB", "big", 1, {"in.csv: larger than 64 MB"}, {"a", "b", "c"}},
};

TEST(TableCommands, TableInChangesOnlyFromAMatchingFile) {
  for (const InCase& c : kInCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    if (c.csv == "folder") {
      fs::create_directory(folder.Path() / "in.csv");
    } else if (c.csv == "big") {
      std::ofstream(folder.Path() / "in.csv") << "a,b\r\nc,\r\n";
      fs::resize_file(folder.Path() / "in.csv", 100u << 20);
    } else {
      folder.Write("in.csv", c.csv);
    }
    const ProgramRun run = RunScript(folder, kSmallTable + "TABLEIN\nALL\n\nin.csv\nLIST\nALL\n\n");
    EXPECT_EQ(run.status, c.status) << Shown(run);
    const std::string both = run.output + run.errors;
    for (const std::string& part : c.present)
      EXPECT_NE(both.find(part), std::string::npos) << part << Shown(run);
    if (c.status != 0) {
      EXPECT_EQ(run.output.find("Changed"), std::string::npos) << Shown(run);
    }
    std::vector<std::string> expected;
    for (const std::string& text : c.texts) expected.push_back("Text: \"" + text + "\"");
    EXPECT_TRUE(tallymere_test::InOrder(run.output.substr(run.output.find("Command: LIST")),
                                        {expected[0], expected[1], expected[2]}))
        << Shown(run);
  }
}

TEST(TableCommands, LockedLayersTileModeAndExistingFiles) {
  const struct {
    const char* name;
    std::string script;
    std::string csvBefore;  // out.csv before the run, "" for none
    int status;
    std::vector<std::string> present;
    std::string
        csvAfter;  // out.csv after the run, without the byte-order mark unless it is csvBefore
  } cases[] = {
      {"a locked layer's text is passed over by both",
       Text("Left", "0,0", "2.5", "a") + "-LAYER\nN\nL1\nS\nL1\n\n" +
           Text("Left", "10,0", "2.5", "b") +
           "-LAYER\nS\n0\nLO\nL1\n\nTABLEOUT\nALL\n\nout.csv\nTABLEIN\nALL\n\nin."
           "csv\nLIST\nALL\n\n",
       "",
       0,
       {"1 text was on a locked layer.\nEnter name of file to write",
        "Wrote 1 rows \xC3\x97 1 columns",
        "1 text was on a locked layer.\nEnter name of CSV file to read", "Changed 1 text.",
        "Text: \"z\"", "Text: \"b\""},
       BOM "a\r\n"},
      {"paper space when TILEMODE is 0",
       Text("Left", "0,0", "2.5", "m") + "TILEMODE\n0\n" + Text("Left", "0,0", "2.5", "p") +
           Text("Left", "10,0", "2.5", "q") + "TABLEOUT\nALL\n\nout.csv\n",
       "",
       0,
       {"Wrote 1 rows \xC3\x97 2 columns to out.csv."},
       BOM "p,q\r\n"},
      {"an existing file kept",
       Text("Left", "0,0", "2.5", "a") + "TABLEOUT\nALL\n\nout.csv\nN\n",
       "old",
       0,
       {"out.csv already exists. Replace it? [Yes/No] <N>: N\nThe table was not written."},
       "old"},
      {"an existing file replaced",
       Text("Left", "0,0", "2.5", "a") + "TABLEOUT\nALL\n\nout.csv\nyes\n",
       "old",
       0,
       {"Wrote 1 rows"},
       BOM "a\r\n"},
      {"a name of neither kind",
       Text("Left", "0,0", "2.5", "a") + "TABLEOUT\nALL\n\nout.txt\n",
       "",
       1,
       {"The file name must end in .csv or .xlsx."},
       ""},
      {"no texts",
       "LINE\n0,0\n1,1\n\nTABLEOUT\nALL\n\n",
       "",
       0,
       {"No texts to make a table of."},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    if (!c.csvBefore.empty()) folder.Write("out.csv", c.csvBefore);
    folder.Write("in.csv", "z\r\n");
    const ProgramRun run = RunScript(folder, c.script);
    EXPECT_EQ(run.status, c.status) << Shown(run);
    const std::string both = run.output + run.errors;
    for (const std::string& part : c.present)
      EXPECT_NE(both.find(part), std::string::npos) << part << Shown(run);
    EXPECT_EQ(fs::exists(folder.Path() / "out.csv") ? ReadFile(folder.Path() / "out.csv") : "",
              c.csvAfter);
  }
}

}  // namespace
