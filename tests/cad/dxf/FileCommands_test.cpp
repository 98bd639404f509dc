// The file commands through the real program: scripts open, save and close drawings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "cad/dxf/DrawingFile.h"
#include "tests/support/Files.h"

namespace {

using tallymere_test::ReadFile;
using tallymere_test::WriteFile;

namespace fs = std::filesystem;

// One GBK text (handle 2A) and one line (2B) on the single layer 0, in an AC1015 file. The tests
// compare saved files with this string byte for byte, so its spacing, group order and line ends
// matter as much as its values. The line must stay the last entity, because the block case below
// picks it with L, and it must stay the only LINE, because that case counts them.
const std::string kDrawing =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_936\n"
    "  9\n$HANDSEED\n  5\n40\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n "
    "70\n1\n"
    "  0\nLAYER\n  5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\n0\n "
    "70\n0\n 62\n7\n"
    "  6\nContinuous\n  0\nENDTAB\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nTEXT\n  5\n2A\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n1.0\n 20\n2.0\n "
    "30\n0.0\n"
    " 40\n2.5\n  1\n\xB8\xD6\xBD\xEE 12\n100\nAcDbText\n"
    "  0\nLINE\n  5\n2B\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n "
    "30\n0.0\n"
    " 11\n5.0\n 21\n5.0\n 31\n0.0\n"
    "  0\nENDSEC\n  0\nEOF\n";

// TEXT's prompts answered: start point, height, rotation, one line, the empty line.
const std::string kAddText = "TEXT\n0,0\n2.5\n0\nhello\n\n";

// Gives each test a directory of its own, named after the process and the test, so that tests
// running side by side do not touch each other's files. The program runs as a separate process and
// is judged by its exit status, its output and the files it leaves there.
class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("TALLYMERE_BIN");
    // The null check has to come first, since a path cannot be built from a null pointer. The skip
    // returns from SetUp with m_dir still empty.
    if (bin == nullptr || !fs::exists(fs::path(bin) / "tallymere"))
      GTEST_SKIP() << "TALLYMERE_BIN names no program";
    m_program = fs::path(bin) / "tallymere";
    m_dir = fs::temp_directory_path() /
            ("tallymere-file-commands-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process numbers are reused, so a run that ended before TearDown may have left a directory of
    // this name.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when there is no directory to remove.
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }

  // Runs the program in the test's directory on the script, with the arguments after it.
  int Run(const std::string& script, const std::string& arguments, std::string* output) {
    WriteFile(m_dir / "script.txt", script);
    // The cd makes the plain file names in scripts and arguments resolve inside the test's
    // directory. The arguments are not quoted, so the shell splits them at spaces. 2>&1 puts error
    // messages into the same output as the prompts, where the tests look for both.
    std::string command = "cd '" + m_dir.string() + "' && '" + m_program.string() +
                          "' --no-module --script script.txt " + arguments + " 2>&1";
    // The deleter closes the pipe should appending to the output throw.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output->append(buffer, got);
    // Everything has been read by now, so the program cannot be stuck on a full pipe while pclose
    // waits for it. release() hands the pipe over, since the deleter would otherwise close it a
    // second time, and the deleter's result could not be read.
    int status = pclose(pipe.release());
    // A shell that did not exit normally gives -1. A shell reporting a program killed by a signal
    // usually exits with 128 plus the signal's number, so a crash matches neither the 0 nor the 1
    // the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path m_program;
  fs::path m_dir;
};

// Each case runs one script on plan.dxf, then checks the exit status, one piece of the output and
// the files left behind. An empty line in a script is a bare Enter, which takes the default shown
// in angle brackets: N when a file would be replaced, Y when QUIT asks about changes.
TEST_F(FileCommands, ScriptsOpenSaveAndClose) {
  const std::string other = "not a drawing, kept unless replaced";
  const struct {
    const char* name;
    std::string script;
    int status;
    const char* printed;  // the output holds this
    std::function<void(const fs::path& dir)> check;
  } cases[] = {
      {"QSAVE of an unchanged drawing writes the same bytes and keeps the old file",
       "QSAVE\nQUIT\n", 0, "Saved plan.dxf",
       [](const fs::path& dir) {
         EXPECT_EQ(ReadFile(dir / "plan.dxf"), kDrawing);
         // The .bak file holds what plan.dxf held before the save; here nothing was changed, so
         // both are equal.
         EXPECT_EQ(ReadFile(dir / "plan.bak"), kDrawing);
       }},
      {"SAVEAS over a file, Enter keeps it", "SAVEAS\nother.dxf\n\nQUIT\n", 0,
       "Replace it? [Yes/No] <N>",
       [&](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "other.dxf"), other); }},
      {"SAVEAS over a file, Y replaces it", "SAVEAS\nother.dxf\nY\nQUIT\n", 0, "Saved other.dxf",
       [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "other.dxf"), kDrawing); }},
      {"SAVE with Enter keeps the drawing's name and asks to replace it", "SAVE\n\nyes\nQUIT\n", 0,
       "plan.dxf already exists",
       [](const fs::path& dir) { EXPECT_TRUE(fs::exists(dir / "plan.bak")); }},
      {"a save that fails says why and fails the run", "SAVEAS\nnowhere/plan.dxf\nQUIT\n", 1,
       "not saved",
       [](const fs::path& dir) {
         EXPECT_FALSE(fs::exists(dir / "nowhere"));
         EXPECT_EQ(ReadFile(dir / "plan.dxf"), kDrawing);
       }},
      {"QUIT asks for a changed drawing and Enter saves it", kAddText + "QUIT\n\n", 0,
       "Save changes to plan.dxf? [Yes/No/Cancel] <Y>",
       [](const fs::path& dir) {
         std::string saved = ReadFile(dir / "plan.dxf");
         // The line ends around the word make it match only as a whole value line.
         EXPECT_NE(saved.find("\nhello\n"), std::string::npos);
         EXPECT_NE(saved.find("\xB8\xD6\xBD\xEE 12"), std::string::npos)
             << "the old text keeps its bytes";
       }},
      {"QUIT, N drops the changes", kAddText + "QUIT\nN\n", 0, "Save changes",
       [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "plan.dxf"), kDrawing); }},
      {"CLOSE, C cancels the close", kAddText + "CLOSE\nC\nDOCS\nQUIT\nno\n", 0, "* 1  plan.dxf",
       [](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / "plan.dxf"), kDrawing); }},
      {"a block made of the file's line moves the line into a new block",
       "-BLOCK\nB1\n0,0\nL\n\n-INSERT\nB1\n50,50\n1\n1\n0\nQSAVE\nQUIT\n", 0, "Saved plan.dxf",
       [](const fs::path& dir) {
         std::string saved = ReadFile(dir / "plan.dxf");
         // The script's L selects the last object, the file's LINE, and the empty line after it
         // ends the selection. The leading line end in the search keeps names that merely end in
         // LINE from matching.
         const std::size_t line = saved.find("\nLINE\n");
         ASSERT_NE(line, std::string::npos);
         EXPECT_EQ(saved.find("\nLINE\n", line + 1), std::string::npos)
             << "the line is written once";
         // The line has to lie between the two section names, that is, inside BLOCKS. A missing
         // BLOCKS section fails here too, because npos is larger than any position.
         EXPECT_LT(saved.find("\nBLOCKS\n"), line);
         EXPECT_GT(saved.find("\nENTITIES\n"), line);
         EXPECT_NE(saved.find("\nINSERT\n"), std::string::npos);
         std::string error;
         // Reading the file back shows that the new block and its insert form a drawing the reader
         // accepts, which the text searches alone cannot tell.
         std::unique_ptr<AcDbDatabase> db =
             cad::dxf::ReadDrawing((dir / "plan.dxf").string(), &error);
         ASSERT_TRUE(db) << error;
       }},
      {"OPEN adds a second drawing", "OPEN\nsecond.dxf\nDOCS\nQUIT\n", 0, "* 2  second.dxf",
       [](const fs::path&) {}},
      {"OPEN of a damaged drawing names the line and fails the run", "OPEN\nbad.dxf\nQUIT\n", 1,
       "bad.dxf, line 5: group code",
       [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "bad.bak")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases overwrite plan.dxf and leave .bak files, so each starts from an empty directory. This
    // must come before Run, which writes script.txt into it.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    WriteFile(m_dir / "plan.dxf", kDrawing);
    WriteFile(m_dir / "second.dxf", kDrawing);
    WriteFile(m_dir / "other.dxf", other);
    WriteFile(m_dir / "bad.dxf", "  0\nSECTION\n  2\nENTITIES\nX\nLINE\n");
    std::string output;
    EXPECT_EQ(Run(c.script, "plan.dxf", &output), c.status) << output;
    EXPECT_NE(output.find(c.printed), std::string::npos) << output;
    c.check(m_dir);
  }
}

TEST_F(FileCommands, DamagedDrawingOnTheCommandLineIsNotOpened) {
  // Half of the bytes leaves the drawing without its end.
  WriteFile(m_dir / "bad.dxf", kDrawing.substr(0, kDrawing.size() / 2));
  std::string output;
  EXPECT_NE(Run("QSAVE\nnew.dxf\nQUIT\n", "bad.dxf", &output), 0) << output;
  EXPECT_NE(output.find("bad.dxf, line "), std::string::npos) << output;
  // Neither the refused opening nor the QSAVE in the script may touch the damaged file or make a
  // backup of it.
  EXPECT_EQ(ReadFile(m_dir / "bad.dxf"), kDrawing.substr(0, kDrawing.size() / 2));
  EXPECT_FALSE(fs::exists(m_dir / "bad.bak"));
}

// Only a regular file is read as a drawing, at start-up and at OPEN; nothing else is read
// (a pipe would block the program, a folder made it abort).
TEST_F(FileCommands, WhatIsNotARegularFileIsRefusedBeforeReading) {
  fs::create_directories(m_dir / "folder.dxf");
  // An assertion, because without the pipe its case would meet a missing file instead.
  ASSERT_EQ(mkfifo((m_dir / "pipe.dxf").c_str(), 0644), 0);
  // This one is a regular file; it is refused for its line ends, not for its kind.
  WriteFile(m_dir / "cr.dxf", "  0\rSECTION\r  2\rENTITIES\r  0\rENDSEC\r  0\rEOF\r");
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"folder.dxf", "folder.dxf: this is a folder, not a drawing file"},
      {"/dev/null", "/dev/null: this is not a regular file"},
      {"pipe.dxf", "pipe.dxf: this is not a regular file"},
      {"cr.dxf", "cr.dxf: the lines of the file end in carriage returns alone"},
  };
  // Each name is tried twice: as the argument at start-up, then with OPEN in a program started
  // without a drawing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    EXPECT_EQ(Run("LIST\nALL\n\n", c.name, &output), 1) << output;
    // The message begins with the file name itself, so the name appears twice: "cannot open
    // folder.dxf: folder.dxf: this is a folder".
    EXPECT_NE(output.find(std::string("tallymere: cannot open ") + c.name + ": " + c.message),
              std::string::npos)
        << output;
    // Run appends to the output, so text from the first run would otherwise satisfy the searches
    // of the second.
    output.clear();
    EXPECT_EQ(Run(std::string("OPEN\n") + c.name + "\nDOCS\n", "", &output), 1) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    // After the failed OPEN the new drawing is still number 1 and current.
    EXPECT_NE(output.find("* 1  Drawing1.dxf"), std::string::npos) << output;
  }
}

TEST_F(FileCommands, NewDrawingIsSavedAsR2018UnderTheNameGiven) {
  std::string output;
  EXPECT_EQ(Run(kAddText + "QSAVE\nfresh.dxf\nQUIT\n", "", &output), 0) << output;
  std::string error;
  std::unique_ptr<AcDbDatabase> db = cad::dxf::ReadDrawing((m_dir / "fresh.dxf").string(), &error);
  ASSERT_TRUE(db) << error;
  EXPECT_EQ(cad::dxf::DrawingVersion(*db), "AC1032");
  EXPECT_NE(ReadFile(m_dir / "fresh.dxf").find("\nhello\n"), std::string::npos);
}

// DXFOUT writes copies in the other release: the texts re-encoded, the drawing left as it
// was; back in its own release the copy is the original byte for byte.
TEST_F(FileCommands, DxfOutChangesTheReleaseOfACopy) {
  WriteFile(m_dir / "plan.dxf", kDrawing);
  WriteFile(m_dir / "r12.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
  std::string output;
  // The first DXFOUT writes the copy. The second names the same file and answers n, so nothing is
  // written; it also shows that the release may be typed with or without the r, in either case.
  // QSAVE then saves plan.dxf, and the copy is opened and written back as R2000.
  ASSERT_EQ(Run("DXFOUT\ncopy.dxf\n2018\nDXFOUT\ncopy.dxf\nr2018\nn\nQSAVE\n"
                "OPEN\ncopy.dxf\nDXFOUT\nback.dxf\n2000\nQUIT\n",
                "plan.dxf", &output),
            0)
      << output;
  EXPECT_NE(output.find("Wrote copy.dxf (AC1032)."), std::string::npos) << output;
  EXPECT_NE(output.find("The drawing was not written."), std::string::npos) << output;
  EXPECT_NE(output.find("Saved plan.dxf (AC1015)."), std::string::npos)
      << "the drawing keeps its release";
  EXPECT_NE(output.find("Enter release [R2000/R2018] <R2018>:"), std::string::npos)
      << "the copy's own release offered";
  const std::string copy = ReadFile(m_dir / "copy.dxf");
  EXPECT_NE(copy.find("$ACADVER\n  1\nAC1032\n"), std::string::npos);
  EXPECT_NE(copy.find("\n  1\n\u94a2\u7b4b 12\n"), std::string::npos) << "GBK text in UTF-8";
  // GBK to UTF-8 and back must lose nothing, in the texts or in the groups around them.
  EXPECT_EQ(ReadFile(m_dir / "back.dxf"), kDrawing);
  EXPECT_EQ(ReadFile(m_dir / "plan.dxf"), kDrawing);

  output.clear();
  // This drawing has no HEADER section, so it names no release.
  EXPECT_EQ(Run("DXFOUT\nr12copy.dxf\nR2000\nQUIT\n", "r12.dxf", &output), 1) << output;
  EXPECT_NE(output.find("is written in its own release only"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(m_dir / "r12copy.dxf"));

  output.clear();
  EXPECT_EQ(Run("DXFOUT\nany.dxf\nR2019\n", "plan.dxf", &output), 1) << output;
  EXPECT_NE(output.find("Answer R2000, R2018."), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(m_dir / "any.dxf"));
}

// The bundled example is what its script makes: the writer of new drawings is stable.
TEST_F(FileCommands, BundledScheduleIsWhatItsScriptMakes) {
  const fs::path examples = fs::path(TALLYMERE_SOURCE_DIR) / "examples";
  // The script writes to examples/ relative to where it runs, so it fills this folder and leaves
  // the bundled files alone.
  fs::create_directories(m_dir / "examples");
  // The script replaces the bundled files (answering Yes), as the remake command does.
  for (const char* name : {"schedule.dxf", "schedule_r2000.dxf"})
    WriteFile(m_dir / "examples" / name, "stale");
  std::string output;
  ASSERT_EQ(Run(ReadFile(examples / "make_schedule.scr"), "", &output), 0) << output;
  const struct {
    const char* name;
    const char* version;
  } made[] = {{"schedule.dxf", "AC1032"}, {"schedule_r2000.dxf", "AC1015"}};
  for (const auto& [name, version] : made) {
    SCOPED_TRACE(name);
    // Compared inside EXPECT_TRUE so that a difference does not print two whole drawings.
    EXPECT_TRUE(ReadFile(m_dir / "examples" / name) == ReadFile(examples / name))
        << "examples/" << name << " differs from what examples/make_schedule.scr writes";
    std::string error;
    std::unique_ptr<AcDbDatabase> db = cad::dxf::ReadDrawing((examples / name).string(), &error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(cad::dxf::DrawingVersion(*db), version);
    EXPECT_EQ(cad::dxf::DrawingCodePageName(*db), "ANSI_936");
  }
  // The schedule's title, in GBK in the R2000 file.
  EXPECT_NE(ReadFile(examples / "schedule_r2000.dxf").find("\n\xB8\xD6\xBD\xEE\xB1\xED\n"),
            std::string::npos);
}

// The program's drawings of the own corpus are what its script makes of the ezdxf R12
// drawing and of a new one: what the writer puts out for them has not changed.
TEST_F(FileCommands, OwnCorpusProgramDrawingsAreWhatItsScriptMakes) {
  const fs::path corpus = fs::path(TALLYMERE_SOURCE_DIR) / "tests/corpus";
  // The script finds its R12 input by name in the directory it runs in.
  fs::copy_file(corpus / "ezdxf_r12.dxf", m_dir / "ezdxf_r12.dxf");
  std::string output;
  ASSERT_EQ(Run(ReadFile(corpus / "program.scr"), "", &output), 0) << output;
  for (const char* name : {"program_r12.dxf", "program_r2018.dxf", "program_gbk_r2000.dxf"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadFile(m_dir / name) == ReadFile(corpus / name))
        << "tests/corpus/" << name
        << " differs from what tests/corpus/program.scr writes (make_corpus.py remakes it)";
  }
}

}  // namespace
