// The drafting tools on the bundled example drawing, run by the tallymere program with the
// module loaded as a user's script runs them, the saved drawing read back by ezdxf. Every
// expected text is worked out by hand from the schedule's rows.
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/cad/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;

// Texts by insertion point as ezdxf reads them, the point written "x y" with three decimals.
struct EzdxfReading {
  bool read = false;
  int auditErrors = 0;
  std::map<std::string, std::string> texts;
};

EzdxfReading ReadWithEzdxf(const fs::path& file) {
  EzdxfReading reading;
  const std::string command = "/usr/bin/python3 '" + std::string(TALLYMERE_TOOLS_TEST_DIR) + "/ezdxf_texts.py' '" +
                              file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return reading;
  std::string output;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  reading.read = pclose(pipe) == 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ERROR", 0) == 0) {
      ++reading.auditErrors;
      continue;
    }
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos) continue;
    reading.texts[line.substr(0, second)] = line.substr(second + 1);
  }
  return reading;
}

std::string At(double x, double y) {
  char point[64];
  std::snprintf(point, sizeof point, "%.3f %.3f", x, y);
  return point;
}

std::string Window(const char* from, const char* to) { return std::string("w\n") + from + "\n" + to + "\n\n"; }

TEST(ExampleDrawing, StbFillsTheScheduleAndSumTotalsIt) {
  ScratchFolder folder;
  const fs::path drawing = folder.Path() / "schedule.dxf";
  fs::copy_file(fs::path(TALLYMERE_SOURCE_DIR) / "examples" / "schedule.dxf", drawing);
  const std::string columns = Window("19,-65", "35,-4") + Window("39,-65", "60,-4") + Window("69,-65", "85,-4") +
                              Window("89,-65", "113,-4") + Window("114,-65", "145,-4");
  const std::string script =
      // One total per diameter beside the schedule.
      "qix_tm\nstb\n" + columns + Window("149,-50", "170,-4") +
      // The same totals as diameter and weight in two columns below it.
      "qix_tm\nstb\n" + columns + Window("-1,-137", "40,-92") +
      // The weights added up into the total row.
      "qix_tm\nsum\n" + Window("114,-65", "145,-4") + Window("114,-73", "130,-68") + "QSAVE\nQUIT\n";
  const tallymere_test::ProgramRun run = RunScript(folder, script, {drawing.string()});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;

  const EzdxfReading saved = ReadWithEzdxf(drawing);
  ASSERT_TRUE(saved.read) << "ezdxf could not read the saved drawing";
  EXPECT_EQ(saved.auditErrors, 0);
  // Rows: diameter, single length x count / 1000 (2 decimals), kg/m x that (1 decimal).
  const struct {
    const char* length;
    const char* weight;
  } rows[] = {
      {"78.00", "69.3"},    // %%C12 3250 x 24; 0.888 x 78
      {"89.60", "108.4"},   // %%C14 5600 x 16; 1.21 x 89.6
      {"133.60", "211.1"},  // %%C16 4175 x 32; 1.58 x 133.6
      {"72.00", "177.8"},   // %%C20 6000 x 12; 2.47 x 72
      {"58.80", "226.4"},   // %%C25 7350 x 8; 3.85 x 58.8
      {"120.00", "47.4"},   // %%C8 1250 x 96; 0.395 x 120
      {"29.00", "25.8"},    // %%C12 2900 x 10; 0.888 x 29
      {"33.00", "52.1"},    // %%C16 1500 x 22; 1.58 x 33
  };
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE("row " + std::to_string(k + 1));
    EXPECT_EQ(saved.texts.at(At(90, -8.0 * (k + 1))), rows[k].length);
    EXPECT_EQ(saved.texts.at(At(115, -8.0 * (k + 1))), rows[k].weight);
  }
  // Per diameter, in byte order of the diameter texts, with no decimals: %%C12 69.3 + 25.8,
  // %%C16 211.1 + 52.1.
  const std::pair<const char*, const char*> totals[] = {{"%%C12", "95"},  {"%%C14", "108"}, {"%%C16", "263"},
                                                        {"%%C20", "178"}, {"%%C25", "226"}, {"%%C8", "47"}};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(totals[k].first);
    EXPECT_EQ(saved.texts.at(At(150, -8.0 * (k + 1))), std::string(totals[k].first) + ":" + totals[k].second);
    EXPECT_EQ(saved.texts.at(At(0, -96.0 - 8 * k)), std::string(totals[k].first) + ":");
    EXPECT_EQ(saved.texts.at(At(20, -96.0 - 8 * k)), totals[k].second);
  }
  // 69.3 + 108.4 + 211.1 + 177.8 + 226.4 + 47.4 + 25.8 + 52.1 = 918.3, written with the 0
  // decimal places stb leaves behind.
  EXPECT_EQ(saved.texts.at(At(115, -72)), "918");
}

}  // namespace
