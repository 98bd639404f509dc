// SVGOUT through program runs; the pictures are checked by svg_check.py (Python's XML
// parser, ezdxf for the drawing's own counts, rsvg-convert to render them).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/Files.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

using tallymere_test::ReadFile;

using tallymere_test::InOrder;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;

// Makes one word for the shell out of a path, even with blanks in it. The text must not hold a
// single quote, which would end the word early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// What svg_check.py printed; its last line is "OK" when everything held.
std::string CheckPicture(const std::filesystem::path& svg, const std::string& dxf,
                         const std::string& counts = "") {
  // The counts stay unquoted on purpose: "1 0 0 1" has to reach the checker as four arguments, and
  // an empty string as none. 2>&1 brings a Python traceback into the report, where a failing test
  // then shows it.
  const std::string command = "/usr/bin/python3 " +
                              Quoted(std::string(TALLYMERE_TEST_DIR) + "/svg_check.py") + " " +
                              Quoted(svg.string()) + " " + Quoted(dxf) + " " +
                              Quoted(svg.string() + ".png") + " " + counts + " 2>&1";
  // The deleter closes the pipe on every way out. The exit status is not looked at, as the verdict
  // is the report's last line; if popen gives null, the report stays empty and EndsWithOk refuses
  // it.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[4096];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  return output;
}

bool EndsWithOk(const std::string& report) {
  // The size is tested first because size() - 3 wraps around for a shorter report, and compare
  // would throw for that position.
  return report.size() >= 3 && report.compare(report.size() - 3, 3, "OK\n") == 0;
}

// A picture of each drawing, through SVGOUT, checked by svg_check.py.
void CheckPictures(const std::vector<std::filesystem::path>& drawings) {
  for (const std::filesystem::path& drawing : drawings) {
    SCOPED_TRACE(drawing.filename().string());
    // A failed ASSERT returns from this function, so the drawings behind the failing one are not
    // tried, while a failed EXPECT lets the loop go on.
    ASSERT_TRUE(std::filesystem::exists(drawing)) << drawing << " is not here";
    ScratchFolder folder;
    const std::filesystem::path copy = folder.Path() / drawing.filename();
    // The program works on a copy, because SVGOUT's default puts the picture next to the drawing,
    // and the source tree and the corpus must stay as they are.
    std::filesystem::copy_file(drawing, copy);
    // The first empty answer takes the default file name, the drawing's own path with .svg. The
    // second one takes the whole drawing instead of a window.
    const auto run = RunScript(folder, "SVGOUT\n\n\n", {"--no-module", copy.string()});
    ASSERT_EQ(run.status, 0) << Shown(run);
    std::filesystem::path svg = copy;
    svg.replace_extension(".svg");
    EXPECT_NE(run.output.find("Wrote " + svg.string() + ": "), std::string::npos) << run.output;
    const std::string report = CheckPicture(svg, copy.string());
    EXPECT_TRUE(EndsWithOk(report)) << report;
  }
}

bool IsBinaryDxf(const std::filesystem::path& file) {
  // Binary DXF files begin with this text, so the content decides and not the extension, which
  // both forms share.
  return ReadFile(file).starts_with("AutoCAD Binary DXF");
}

TEST(SvgOut, PicturesOfTheExampleAndOwnCorpusDrawingsHoldEveryEntityAndRender) {
  std::vector<std::filesystem::path> drawings = {std::filesystem::path(TALLYMERE_SOURCE_DIR) /
                                                 "examples/schedule.dxf"};
  TALLYMERE_NEED_CORPUS(tallymere_test::OwnCorpus());
  for (const std::filesystem::path& file : tallymere_test::DxfFiles(tallymere_test::OwnCorpus())) {
    if (!IsBinaryDxf(file)) drawings.push_back(file);
  }
  CheckPictures(drawings);
}

TEST(SvgOut, PicturesOfSharedCorpusDrawingsHoldEveryEntityAndRender) {
  TALLYMERE_NEED_CORPUS(tallymere_test::SharedCorpus());
  const std::filesystem::path corpus = tallymere_test::SharedCorpus().dir;
  CheckPictures({
      corpus / "dxfjs_floorplan_r2004.dxf",
      corpus / "mlightcad_block_color_chinese_r2013.dxf",
      corpus / "ezdxf_text_alignments_r2004.dxf",
      corpus / "libredwg_gh109_chinese_r2013.dxf",
      corpus / "qcad_entities_r2010.dxf",
      corpus / "acadsharp_sample_r12.dxf",
      corpus / "generated_schedule_gbk_r2000.dxf",
  });
}

// Two lines, a rebar dot, a justified text with control codes, a block of them inserted
// turned; then the picture of a window, the last LIST's selection marked.
constexpr const char* kDrawing =
    "LINE\n0,0\n100,0\n100,50\n\n"
    "DONUT\n0\n8\n20,20\n\n"
    "TEXT\nJ\nMC\n50,25\n5\n30\n中文%%C12 %%D %%P %%%\n\n"
    "-BLOCK\nB1\n0,0\nW\n-1,-1\n101,51\n\n"
    "-INSERT\nB1\n0,0\n0.5\n0.5\n0\n"
    "-INSERT\nB1\n300,0\n1\n1\n45\n"
    "LINE\n0,60\n10,70\n\n"
    "LIST\nL\n\n";

TEST(SvgOut, AWindowFramesThePictureAndHighlightMarksTheLastSelection) {
  ScratchFolder folder;
  // -BLOCK takes the first objects out of the drawing, which leaves two block references and the
  // last line. The reference at 300,0 lies outside the window, whose x ends at 200, so one line
  // and one reference are written. Highlight uses the selection of the LIST that ends kDrawing: L
  // is the last object, the line from 0,60 to 10,70.
  const auto run =
      RunScript(folder, std::string(kDrawing) + "SVGOUT\nwindow.svg\nHighlight\n-5,-5\n200,100\n");
  ASSERT_EQ(run.status, 0) << Shown(run);
  EXPECT_TRUE(
      InOrder(run.output, {"Specify first corner or [Highlight] <whole drawing>: Highlight",
                           "1 selected object will be marked.", "Specify opposite corner: 200,100",
                           "Wrote window.svg: 1 line, 0 texts, 0 polylines, 1 block reference."}));
  const std::filesystem::path svg = folder.Path() / "window.svg";
  // There is no DXF to count from, hence the "-". The counts are given instead, in the order of
  // the message: lines, texts, polylines, block references.
  const std::string report = CheckPicture(svg, "-", "1 0 0 1");
  EXPECT_TRUE(EndsWithOk(report)) << report;
  EXPECT_NE(report.find("MARKS 1\n"), std::string::npos) << report;

  const std::string picture = ReadFile(svg);
  struct Case {
    const char* what;
    const char* text;
  };
  // SVG's y grows downwards, so y values and angles change sign: 50,25 turned by 30 becomes
  // translate(50 -25) rotate(-30). The window from -5,-5 to 200,100 is 205 by 105 and gets a
  // margin of 4.1, 2% of 205, on each side. This gives a left edge of -5 - 4.1 = -9.1, a top of
  // -100 - 4.1 = -104.1, a width of 213.2 and a height of 113.2. The middle-centred text of height
  // 5 is moved down by half of it, 2.5.
  const Case cases[] = {
      {"the window frames the picture", "viewBox=\"-9.1 -104.1 213.2 113.2\""},
      {"y points up", "x1=\"100\" y1=\"0\" x2=\"100\" y2=\"-50\""},
      {"control codes as drawn", ">中文⌀12 ° ± %</text>"},
      {"justified middle centre, turned",
       "transform=\"translate(50 -25) rotate(-30)\" y=\"2.5\" font-size=\"5\""},
      {"a rebar dot is a filled disc", "<circle class=\"LWPOLYLINE\""},
      {"Chinese fonts", "font-family=\"'WenQuanYi Micro Hei', sans-serif\""},
      {"the block's reference", "class=\"INSERT\""},
      {"the marked line", "class=\"LINE highlight\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(picture.find(c.text), std::string::npos) << picture;
  }
}

TEST(SvgOut, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
  struct Case {
    const char* answer;
    bool replaced;
  };
  // An empty answer takes the default N, so the file is lost only by an explicit yes.
  const Case cases[] = {{"\n", false}, {"N\n", false}, {"Yes\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ScratchFolder folder;
    folder.Write("old.svg", "kept");
    // Only after Yes does SVGOUT go on to ask for the area, and the extra empty line answers that.
    // Left out, the script would end inside a command; added after No, it would be a further input
    // at the command prompt.
    const auto run = RunScript(folder, std::string("LINE\n0,0\n1,1\n\nSVGOUT\nold.svg\n") +
                                           c.answer + (c.replaced ? "\n" : ""));
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_NE(run.output.find("old.svg already exists. Replace it? [Yes/No] <N>: "),
              std::string::npos);
    // Both sides are truth values: the old content must be there exactly when the file was not to
    // be replaced.
    EXPECT_EQ(ReadFile(folder.Path() / "old.svg") == "kept", !c.replaced);
    EXPECT_EQ(run.output.find("No picture was written.") != std::string::npos, !c.replaced);
  }
}

TEST(SvgOut, AFileThatCannotBeWrittenFailsTheRunAndLeavesNothing) {
  ScratchFolder folder;
  const auto run = RunScript(folder, "SVGOUT\nno-such-folder/x.svg\n\n");
  // The failure is told in the output, among the command's messages, and still has to reach the
  // exit status. The check at the end shows that the missing folder is not created on the way.
  EXPECT_EQ(run.status, 1) << Shown(run);
  EXPECT_NE(
      run.output.find("Error: no-such-folder/x.svg cannot be written; no picture was written."),
      std::string::npos)
      << run.output;
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "no-such-folder"));
}

}  // namespace
