// The terminal front end inside the `tallymere` program, on the module's real palette:
// scripts in, transcript and error output back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/Files.h"

namespace {

using tallymere_test::ReadFile;

std::string S(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }

// current_test_info() is null when no test is running, so this may be called only from inside a
// test body.
std::string ScriptName() {
  return std::string("ui_program_") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The shell gives the program an empty standard input, so the script is its only source of lines.
// The status stays -1 when the binary directory is not set.
ProgramRun RunProgram(const std::string& script) {
  const char* bin = std::getenv("TALLYMERE_BIN");
  ProgramRun run;
  if (!bin) {
    ADD_FAILURE() << "TALLYMERE_BIN is not set";
    return run;
  }
  // Named after the test: CTest runs the tests of this program side by side.
  std::string base = ::testing::TempDir() + ScriptName();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before the program reads it.
  std::ofstream(base + ".scr", std::ios::binary) << script;
  std::string command = "'" + std::string(bin) + "/tallymere' --script '" + base + ".scr' > '" +
                        base + ".out' 2> '" + base + ".err' < /dev/null";
  int raw = std::system(command.c_str());
  // std::system returns a wait status, not an exit code, so it has to be unpacked before a test
  // can compare it with 0 or 1.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFile(base + ".out");
  run.err = ReadFile(base + ".err");
  return run;
}

// Both line breaks must be there, so a match is a whole line; the very first line of the text is
// not found.
bool HasLine(const std::string& text, const std::string& line) {
  return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(TallymereProgram, PaletteShownAsAPictureAndDrivenByLines) {
  ProgramRun run = RunProgram(S(u8"qix_tm\n!click ×\n!type 9\n!close\n"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(HasLine(run.out, S(u8"┌─ Tallymere 3.0 ─ 266×274 ─"))) << run.out;
  // Needs a line of its own: the longer line ending in 10009 cannot satisfy it, because a line
  // break must follow 1000.
  EXPECT_TRUE(HasLine(run.out, S(u8"│ =a*b/1000"))) << run.out;
  EXPECT_TRUE(HasLine(run.out, S(u8"│ =a*b/10009"))) << "typed at the caret after the pad's text:\n"
                                                     << run.out;
  EXPECT_NE(run.out.find(S(u8"小数位: [2▾]")), std::string::npos) << run.out;
}

TEST(TallymereProgram, LinesAreDialogInputWhileThePaletteIsShown) {
  ProgramRun run = RunProgram("qix_tm\n!type qix_tm\n!close\nqix_tm\n!close\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(HasLine(run.out, S(u8"│ qix_tm"))) << "a command name is text of the input line:\n"
                                                 << run.out;
}

TEST(TallymereProgram, RefusedDialogLineEndsTheScript) {
  ProgramRun run = RunProgram(S(u8"qix_tm\n!click 自动\n!close\n"));
  EXPECT_EQ(run.status, 1);
  // The refused click is the second line of the script, hence ":2:" after the script's name.
  EXPECT_NE(
      run.err.find(ScriptName() + S(u8".scr:2: the caption \"自动\" names controls 132 and 135")),
      std::string::npos)
      << run.err;
}

}  // namespace
