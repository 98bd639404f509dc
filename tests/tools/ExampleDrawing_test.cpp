// The drafting tools on the bundled example drawing, run by the tallymere program with the
// module loaded as a user's script runs them, the saved drawing read back by ezdxf. Every
// expected text is worked out by hand from the schedule's rows.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/ProgramRun.h"

namespace {

using tallymere_test::ReadFile;

namespace fs = std::filesystem;
using tallymere_test::RunProgram;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;

// Model space as ezdxf reads it: texts by insertion point ("x y", three decimals), and
// the lines, polylines and block references as the lines of ezdxf_entities.py.
struct EzdxfReading {
  bool read = false;
  int auditErrors = 0;
  std::map<std::string, std::string> texts;
  std::vector<std::string> others;
};

EzdxfReading ReadWithEzdxf(const fs::path& file) {
  EzdxfReading reading;
  const std::string command = "/usr/bin/python3 '" + std::string(TALLYMERE_TOOLS_TEST_DIR) +
                              "/ezdxf_entities.py' '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return reading;
  std::string output;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, got);
  reading.read = pclose(pipe) == 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ERROR", 0) == 0) {
      ++reading.auditErrors;
    } else if (line.rfind("TEXT ", 0) == 0) {
      const std::size_t first = line.find(' ', 5);
      const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
      if (second != std::string::npos)
        reading.texts[line.substr(5, second - 5)] = line.substr(second + 1);
    } else {
      reading.others.push_back(line);
    }
  }
  return reading;
}

// Runs the script on a copy of the example drawing, saves it and reads it back.
EzdxfReading RunOnExample(const std::string& script) {
  ScratchFolder folder;
  const fs::path drawing = folder.Path() / "schedule.dxf";
  fs::copy_file(fs::path(TALLYMERE_SOURCE_DIR) / "examples" / "schedule.dxf", drawing);
  const tallymere_test::ProgramRun run =
      RunScript(folder, script + "QSAVE\nQUIT\n", {drawing.string()});
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EzdxfReading saved = ReadWithEzdxf(drawing);
  EXPECT_TRUE(saved.read) << "ezdxf could not read the saved drawing";
  EXPECT_EQ(saved.auditErrors, 0);
  return saved;
}

// The text at the point, or "(none)".
std::string TextAt(const EzdxfReading& reading, const std::string& point) {
  const auto found = reading.texts.find(point);
  return found == reading.texts.end() ? "(none)" : found->second;
}

std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

std::string At(double x, double y) {
  char point[64];
  std::snprintf(point, sizeof point, "%.3f %.3f", x, y);
  return point;
}

std::string Window(const char* from, const char* to) {
  return std::string("w\n") + from + "\n" + to + "\n\n";
}

TEST(ExampleDrawing, StbFillsTheScheduleAndSumTotalsIt) {
  const std::string columns = Window("19,-65", "35,-4") + Window("39,-65", "60,-4") +
                              Window("69,-65", "85,-4") + Window("89,-65", "113,-4") +
                              Window("114,-65", "145,-4");
  const EzdxfReading saved = RunOnExample(
      // One total per diameter beside the schedule.
      "qix_tm\nstb\n" + columns + Window("149,-50", "170,-4") +
      // The same totals as diameter and weight in two columns below it.
      "qix_tm\nstb\n" + columns + Window("-1,-137", "40,-92") +
      // The weights added up into the total row.
      "qix_tm\nsum\n" + Window("114,-65", "145,-4") + Window("114,-73", "130,-68"));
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
    EXPECT_EQ(TextAt(saved, At(90, -8.0 * (k + 1))), rows[k].length);
    EXPECT_EQ(TextAt(saved, At(115, -8.0 * (k + 1))), rows[k].weight);
  }
  // Per diameter, in byte order of the diameter texts, with no decimals: %%C12 69.3 + 25.8,
  // %%C16 211.1 + 52.1.
  const std::pair<const char*, const char*> totals[] = {{"%%C12", "95"},  {"%%C14", "108"},
                                                        {"%%C16", "263"}, {"%%C20", "178"},
                                                        {"%%C25", "226"}, {"%%C8", "47"}};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(totals[k].first);
    EXPECT_EQ(TextAt(saved, At(150, -8.0 * (k + 1))),
              std::string(totals[k].first) + ":" + totals[k].second);
    EXPECT_EQ(TextAt(saved, At(0, -96.0 - 8 * k)), std::string(totals[k].first) + ":");
    EXPECT_EQ(TextAt(saved, At(20, -96.0 - 8 * k)), totals[k].second);
  }
  // 69.3 + 108.4 + 211.1 + 177.8 + 226.4 + 47.4 + 25.8 + 52.1 = 918.3, written with the 0
  // decimal places stb leaves behind.
  EXPECT_EQ(TextAt(saved, At(115, -72)), "918");
}

TEST(ExampleDrawing, EveryOtherToolOnItsPartOfTheDrawing) {
  const EzdxfReading saved = RunOnExample(
      // 1250 + 2400.5 + 3600 + 875 with one decimal place.
      "qix_tm\nsum\n" + Window("199,-34", "230,-4") + Window("229,-41", "245,-35") +
      // A1: 12 + 5, B2: 8 + 3, C3: 20; descending into three texts.
      "qix_tm\nssum\n" + Window("259,-42", "275,-4") + Window("279,-42", "295,-4") +
      Window("309,-26", "325,-4") + "qix_tm\ngn\n" + Window("199,-94", "240,-64") +
      "qix_tm\n!decimals 2\nsdot\n" + Window("259,-94", "280,-64") + "qix_tm\ndc\n" +
      Window("319,-70", "360,-60") +
      // Lines of 120, 80 and 60 into the texts beside them, top to bottom.
      "qix_tm\ngll\n" + Window("-1,-245", "125,-155") + Window("129,-245", "140,-155") +
      // Midpoints (60,-160), (40,-200), (30,-240): the middle one goes to (45,-200).
      "qix_tm\nspl\n" + Window("-1,-245", "125,-155") + "qix_tm\nal\n" +
      Window("197,-186", "280,-155") +
      // y -160, -168, -180, -196: Enter at the spacing, so steps of -12.
      "qix_tm\nsplt\n" + Window("299,-197", "320,-155") + "\n" +
      // Centres x 0, 7, 11, 25, 30: steps of 7.5; then outer diameter 6.
      "qix_tm\nspld\n" + Window("-5,-305", "35,-295") + "qix_tm\nsdos\n" +
      Window("-5,-305", "35,-295") + "6\n" +
      // Insertion points x 0, 12, 15, 45: steps of 15.
      "qix_tm\nsplb\n" + Window("-5,-345", "50,-335"));

  const std::pair<std::string, std::string> texts[] = {
      {At(230, -40), "8125.5"},
      {At(310, -8), "C3:20.0"},
      {At(310, -16), "B2:11.0"},
      {At(310, -24), "A1:17.0"},
      {At(200, -68), "1250"},
      {At(200, -76), "3.5"},
      {At(200, -84), "25"},
      {At(200, -92), "24"},
      {At(260, -68), "3.50"},
      {At(260, -76), "12.00"},
      {At(260, -84), "0.13"},
      {At(260, -92), "3.5m"},
      {At(320, -68), Utf8(u8"乙")},
      {At(340, -68), Utf8(u8"甲")},
      {At(130, -160), "120.00"},
      {At(130, -200), "80.00"},
      {At(130, -240), "60.00"},
      {At(200, -168), Utf8(u8"1. 保护层厚度25mm")},
      {At(200, -176), Utf8(u8"2. 搭接长度40d")},
      {At(300, -172), Utf8(u8"2号")},
      {At(300, -184), Utf8(u8"3号")},
  };
  for (const auto& [point, content] : texts) {
    SCOPED_TRACE(point);
    EXPECT_EQ(TextAt(saved, point), content);
  }
  // Lines, dots (left vertex x, width, bulge) and blocks in drawing order.
  std::vector<std::string> expected = {"LINE 0.000 -160.000 120.000 -160.000",
                                       "LINE 5.000 -200.000 85.000 -200.000",
                                       "LINE 0.000 -240.000 60.000 -240.000"};
  for (const char* x : {"-1.500", "6.000", "13.500", "21.000", "28.500"}) {
    const double left = std::stod(x);
    char line[160];
    std::snprintf(line, sizeof line,
                  "LWPOLYLINE %.3f -300.000 3.000 1.000 %.3f -300.000 3.000 1.000", left, left + 3);
    expected.push_back(line);
  }
  for (const char* x : {"0.000", "15.000", "30.000", "45.000"})
    expected.push_back(std::string("INSERT ") + x + " -340.000");
  EXPECT_EQ(saved.others, expected);
}

// The example scripts, run as the README has it from a copy of the examples folder in
// which an earlier run's drawing lies (so that their Yes replaces it), write the
// drawings bundled beside them and leave the example drawing as it was.
TEST(ExampleDrawing, ExampleScriptsWriteTheBundledDrawings) {
  const fs::path examples = fs::path(TALLYMERE_SOURCE_DIR) / "examples";
  const std::pair<const char*, const char*> scripts[] = {
      {"calculations.scr", "schedule_calculations.dxf"}, {"tools.scr", "schedule_tools.dxf"}};
  for (const auto& [script, drawing] : scripts) {
    SCOPED_TRACE(script);
    ScratchFolder folder;
    fs::create_directories(folder.Path() / "examples");
    for (const char* name : {"schedule.dxf", script})
      fs::copy_file(examples / name, folder.Path() / "examples" / name);
    folder.Write(std::string("examples/") + drawing, "an earlier run's drawing");
    const tallymere_test::ProgramRun run = RunProgram(
        folder, {"--script", std::string("examples/") + script, "examples/schedule.dxf"});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("Replace it? [Yes/No] <N>: Yes"), std::string::npos);
    EXPECT_TRUE(ReadFile(folder.Path() / "examples" / drawing) == ReadFile(examples / drawing))
        << "examples/" << drawing << " differs from what examples/" << script << " writes";
    EXPECT_TRUE(ReadFile(folder.Path() / "examples" / "schedule.dxf") ==
                ReadFile(examples / "schedule.dxf"));
    EXPECT_TRUE(ReadWithEzdxf(examples / drawing).read);
  }
}

}  // namespace
