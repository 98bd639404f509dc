/*
 * Generates the benchmarks' DXF drawings as plain text, one group code and value at a time, and
 * hands out the paths of the finished files. Both drawings start with the same header and tables,
 * whose layer names, text style and model space handle the entities then refer to, so a change
 * there must be matched in both entity loops. Paths are kept in function-local statics: the first
 * call pays for writing the file, and later calls reuse it. The large drawing is assembled in
 * memory, while schedules go out in pieces.
 */
#include "bench/LargeDrawing.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace bench {

namespace fs = std::filesystem;
namespace {

// One group in the three-column spelling CAD programs write.
void Put(std::string& out, int code, const std::string& value) {
  char line[16];
  // Code 0 becomes "  0" and 330 stays "330". Readers take the lines in pairs, so a value
  // containing a newline would shift every group after it.
  std::snprintf(line, sizeof line, "%3d\n", code);
  out += line;
  out += value;
  out += '\n';
}

std::string Hex(unsigned long value) {
  // Room for the 16 digits of a 64-bit value and the terminator.
  char text[20];
  std::snprintf(text, sizeof text, "%lX", value);
  return text;
}

// The header and the tables of every benchmark drawing, up to its entities.
void Preamble(std::string& out) {
  Put(out, 0, "SECTION");
  Put(out, 2, "HEADER");
  Put(out, 9, "$ACADVER");
  Put(out, 1, "AC1032");
  Put(out, 9, "$DWGCODEPAGE");
  Put(out, 3, "ANSI_936");
  // The seed has to stay above every handle in the file. A schedule of 1,000,000 rows uses
  // 7,000,000 handles from 0x100 and ends at 6AD0BF; the room runs out near 2.39 million rows.
  Put(out, 9, "$HANDSEED");
  Put(out, 5, "FFFFFF");
  Put(out, 0, "ENDSEC");
  Put(out, 0, "SECTION");
  Put(out, 2, "TABLES");
  Put(out, 0, "TABLE");
  Put(out, 2, "LAYER");
  Put(out, 5, "2");
  Put(out, 330, "0");
  Put(out, 100, "AcDbSymbolTable");
  Put(out, 70, "1");
  Put(out, 0, "LAYER");
  Put(out, 5, "10");
  Put(out, 330, "2");
  Put(out, 100, "AcDbSymbolTableRecord");
  Put(out, 100, "AcDbLayerTableRecord");
  Put(out, 2, "0");
  Put(out, 70, "0");
  Put(out, 62, "7");
  Put(out, 6, "Continuous");
  Put(out, 0, "LAYER");
  Put(out, 5, "11");
  Put(out, 330, "2");
  Put(out, 100, "AcDbSymbolTableRecord");
  Put(out, 100, "AcDbLayerTableRecord");
  Put(out, 2, "REBAR_TEXT");
  Put(out, 70, "0");
  Put(out, 62, "3");
  Put(out, 6, "Continuous");
  Put(out, 0, "LAYER");
  Put(out, 5, "12");
  Put(out, 330, "2");
  Put(out, 100, "AcDbSymbolTableRecord");
  Put(out, 100, "AcDbLayerTableRecord");
  Put(out, 2, "REBAR_LINE");
  Put(out, 70, "0");
  Put(out, 62, "1");
  Put(out, 6, "Continuous");
  Put(out, 0, "ENDTAB");
  Put(out, 0, "TABLE");
  Put(out, 2, "STYLE");
  Put(out, 5, "3");
  Put(out, 330, "0");
  Put(out, 100, "AcDbSymbolTable");
  Put(out, 70, "1");
  Put(out, 0, "STYLE");
  Put(out, 5, "13");
  Put(out, 330, "3");
  Put(out, 100, "AcDbSymbolTableRecord");
  Put(out, 100, "AcDbTextStyleTableRecord");
  Put(out, 2, "Standard");
  Put(out, 70, "0");
  Put(out, 40, "0.0");
  Put(out, 41, "1.0");
  Put(out, 50, "0.0");
  Put(out, 71, "0");
  Put(out, 42, "2.5");
  Put(out, 3, "txt");
  Put(out, 4, "gbcbig.shx");
  Put(out, 0, "ENDTAB");
  Put(out, 0, "TABLE");
  Put(out, 2, "BLOCK_RECORD");
  Put(out, 5, "1");
  Put(out, 330, "0");
  Put(out, 100, "AcDbSymbolTable");
  Put(out, 70, "2");
  Put(out, 0, "BLOCK_RECORD");
  // The entities name this handle as their owner (group 330), which places them in model space.
  Put(out, 5, "1F");
  Put(out, 330, "1");
  Put(out, 100, "AcDbSymbolTableRecord");
  Put(out, 100, "AcDbBlockTableRecord");
  Put(out, 2, "*Model_Space");
  Put(out, 0, "BLOCK_RECORD");
  Put(out, 5, "1E");
  Put(out, 330, "1");
  Put(out, 100, "AcDbSymbolTableRecord");
  Put(out, 100, "AcDbBlockTableRecord");
  Put(out, 2, "*Paper_Space");
  Put(out, 0, "ENDTAB");
  Put(out, 0, "ENDSEC");
}

}  // namespace

const fs::path& WorkDir() {
  static const fs::path dir = [] {
    // The process id keeps concurrent runs apart, so removing the folder at the end of one leaves
    // the others' files alone.
    fs::path d = fs::temp_directory_path() / ("tallymere-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A complete R2018 drawing in UTF-8, as a CAD program writes it, with texts in Chinese
// and numbers, laid out in a grid.
const fs::path& LargeDrawing() {
  static const fs::path path = [] {
    std::string out;
    // The finished text is roughly 45 MB, so this one allocation spares the repeated copying of a
    // growing string.
    out.reserve(50u << 20);
    // Starts above the handles of the tables and their records, the highest of which is 1F.
    unsigned long handle = 0x100;
    Preamble(out);
    Put(out, 0, "SECTION");
    Put(out, 2, "ENTITIES");
    char number[64];
    for (int i = 0; i < 200000; ++i) {
      Put(out, 0, "TEXT");
      Put(out, 5, Hex(handle++));
      Put(out, 330, "1F");
      Put(out, 100, "AcDbEntity");
      Put(out, 8, "REBAR_TEXT");
      Put(out, 100, "AcDbText");
      // 400 texts to a row, 500 rows: i = 401 lands at x = 10.25, y = 5.125.
      std::snprintf(number, sizeof number, "%.6f", (i % 400) * 10.25);
      Put(out, 10, number);
      std::snprintf(number, sizeof number, "%.6f", (i / 400) * 5.125);
      Put(out, 20, number);
      Put(out, 30, "0.0");
      Put(out, 40, "2.5");
      // The escapes are UTF-8 bytes of two Chinese characters; i = 1234 appends "234.34". The
      // percent sign also ends the last escape, which would swallow a hex digit placed there.
      std::snprintf(number, sizeof number, "\xE9\x92\xA2\xE7\xAD\x8B%d.%02d", i % 1000, i % 100);
      Put(out, 1, number);
      Put(out, 7, "Standard");
      // TEXT carries this subclass marker twice; the second part, for vertical alignment, is left
      // empty.
      Put(out, 100, "AcDbText");
    }
    for (int i = 0; i < 100000; ++i) {
      Put(out, 0, "LINE");
      Put(out, 5, Hex(handle++));
      Put(out, 330, "1F");
      Put(out, 100, "AcDbEntity");
      Put(out, 8, "REBAR_LINE");
      Put(out, 100, "AcDbLine");
      std::snprintf(number, sizeof number, "%.6f", i * 0.125);
      Put(out, 10, number);
      Put(out, 20, "-12.5");
      Put(out, 30, "0.0");
      std::snprintf(number, sizeof number, "%.6f", i * 0.125 + 50.0);
      Put(out, 11, number);
      Put(out, 21, "100.0");
      Put(out, 31, "0.0");
    }
    Put(out, 0, "ENDSEC");
    Put(out, 0, "EOF");
    fs::path file = WorkDir() / "large.dxf";
    // The temporary stream is closed at the end of this statement, before the path reaches a
    // caller.
    std::ofstream(file, std::ios::binary) << out;
    return file;
  }();
  return path;
}

// Row k's text in column c (all numbers, so that a calculation may rewrite any of them).
std::string ScheduleText(long row, int column) {
  switch (column) {
    case kColumnA:
      // Lengths run from 1000 to 6900 in steps of 100, so length × count / 1000 has at most one
      // decimal: row 61 gives 1100 × 31 / 1000 = 34.1. The ezdxf job, which writes its results
      // with one decimal, depends on this.
      return std::to_string(100 * (10 + row % 60));
    case kColumnB:
      return std::to_string(1 + row % 31);
    case 0:
      // Row 0 holds "1", which the change-one job overwrites with "7" to make a real change.
      return std::to_string(row + 1);
    case 1:
      return std::to_string(10 + 2 * (row % 8));
    default:
      return std::to_string(row % 977) + "." + std::to_string(column);
  }
}

// Written in pieces, so that a 1.25 GB schedule never sits in memory whole.
const fs::path& Schedule(long rows) {
  // Map nodes do not move, so a returned reference stays valid when other sizes are added.
  static std::map<long, fs::path> made;
  auto [it, fresh] =
      made.try_emplace(rows, WorkDir() / ("schedule-" + std::to_string(rows) + ".dxf"));
  // Made again if something cleared the temporary folder meanwhile.
  if (!fresh && fs::exists(it->second)) return it->second;
  std::ofstream file(it->second, std::ios::binary);
  std::string out;
  Preamble(out);
  Put(out, 0, "SECTION");
  Put(out, 2, "ENTITIES");
  unsigned long handle = 0x100;
  char number[32];
  for (long k = 0; k < rows; ++k) {
    for (int c = 0; c < kScheduleColumns; ++c) {
      Put(out, 0, "TEXT");
      Put(out, 5, Hex(handle++));
      Put(out, 330, "1F");
      Put(out, 100, "AcDbEntity");
      Put(out, 8, "REBAR_TEXT");
      Put(out, 100, "AcDbText");
      // One decimal is exact for the present pitches; the result check compares x for equality, so
      // a finer pitch needs more digits here.
      std::snprintf(number, sizeof number, "%.1f", c * kColumnPitch);
      Put(out, 10, number);
      std::snprintf(number, sizeof number, "%.1f", -kRowPitch * static_cast<double>(k));
      Put(out, 20, number);
      Put(out, 30, "0.0");
      Put(out, 40, "2.5");
      Put(out, 1, ScheduleText(k, c));
      Put(out, 7, "Standard");
      Put(out, 100, "AcDbText");
    }
    // Tested after each whole row, so the buffer passes 8 MiB by no more than one row.
    if (out.size() > (8u << 20)) {
      file << out;
      out.clear();
    }
  }
  Put(out, 0, "ENDSEC");
  Put(out, 0, "EOF");
  file << out;
  return it->second;
}

}  // namespace bench
