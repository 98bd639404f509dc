// The tallymere program with the module beside it, run on scripts: the module loaded by
// default, the registry alias, the palette at a prompt of another command, unloading.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/ModuleFixture.h"

// Runs the built program as a child process on short scripts and judges it by its exit status, its
// transcript and its error stream. RunProgram lays out a fresh directory, spawns the program
// there, waits for it and returns the results as a ProgramRun. The table-driven tests then search
// those strings: for an input line inside a drawn palette, for messages anywhere, or for messages
// in a given order. Runs share nothing but the counter that names their directories and the
// environment the child inherits.
extern char** environ;

namespace {

using tallymere_test::ReadFile;

namespace fs = std::filesystem;

struct ProgramRun {
  // Stays -1 when the program never ran. A real run gives 0 to 255, or 128 plus a signal number,
  // so -1 matches no expected status.
  int exitStatus = -1;
  std::string output;
  std::string errors;
};

// Runs the program of this build on the script in a fresh working directory, which holds
// no module: the one loaded is the one beside the program.
ProgramRun RunProgram(const std::string& script, const std::string& registry,
                      const std::vector<std::string>& options) {
  ProgramRun run;
  const char* bin = std::getenv("TALLYMERE_BIN");
  if (bin == nullptr) {
    // The early return leaves the status at -1, so the caller's own expectations fail too instead
    // of passing on empty strings.
    ADD_FAILURE() << "TALLYMERE_BIN is not set";
    return run;
  }
  // The process id keeps parallel test processes apart and the counter keeps the runs of one
  // process apart: the third run of process 812 uses tallymere-program-812-3.
  static int runs = 0;
  const fs::path dir =
      fs::temp_directory_path() /
      ("tallymere-program-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
  // A process that died earlier under the same id may have left its directory behind; stale files
  // must not reach this run.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the script is completely written
  // before the child starts.
  std::ofstream(dir / "run.scr", std::ios::binary) << script;

  std::vector<std::string> args = {(fs::path(bin) / "tallymere").string()};
  // An empty registry text means that no --registry option is passed at all, not that an empty
  // file is.
  if (!registry.empty()) {
    std::ofstream(dir / "apps.ini", std::ios::binary) << registry;
    args.push_back("--registry");
    args.push_back((dir / "apps.ini").string());
  }
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("--script");
  args.push_back((dir / "run.scr").string());
  // These pointers refer to the strings in args, so args must not be changed from here until the
  // spawn. The closing null marks the end of the list for posix_spawn.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // Output goes to files rather than pipes: the parent only waits, and a long transcript could
  // fill a pipe nobody reads and block the child.
  const std::string outPath = (dir / "out.txt").string();
  const std::string errPath = (dir / "err.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A read from standard input meets end of file at once instead of waiting for a terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The child changes directory before it executes the program, so TALLYMERE_BIN has to be an
  // absolute path.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is reported as a shell does it: signal 11 gives 139, which no case takes
    // for a normal exit.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    ADD_FAILURE() << "cannot start " << args[0];
  }
  // Both files have to be read before their directory is removed.
  run.output = ReadFile(outPath);
  run.errors = ReadFile(errPath);
  fs::remove_all(dir);
  return run;
}

// Whether a line of the palette's picture shows exactly this input line text: nothing
// beside it but blanks and box-drawing characters (UTF-8 E2 94 80 to E2 95 BF).
bool PictureShowsInput(const std::string& output, const std::string& text) {
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find(text);
    if (at == std::string::npos) continue;
    // What stands before and after the text is judged together. An echoed line such as "Tallymere
    // 3.0> =3" is turned down because letters remain; a line holding the text alone is accepted.
    const std::string beside = line.substr(0, at) + line.substr(at + text.size());
    bool frameOnly = true;
    for (std::size_t i = 0; i < beside.size() && frameOnly;) {
      if (beside[i] == ' ') {
        ++i;
      } else if (i + 2 < beside.size() + 0 && static_cast<unsigned char>(beside[i]) == 0xE2 &&
                 (static_cast<unsigned char>(beside[i + 1]) == 0x94 ||
                  static_cast<unsigned char>(beside[i + 1]) == 0x95)) {
        i += 3;
      } else {
        frameOnly = false;
      }
    }
    if (frameOnly) return true;
  }
  return false;
}

const std::string kRegistry = "[Tallymere]\nDESCRIPTION=Tallymere tools cc\n";
// The leading newline makes the search accept the message only at the start of a line.
const std::string kUnloadMessage = Utf8(u8"\nTallymere卸载成功。");

TEST(ProgramTest, ScriptsRunWithTheModuleAsAUserWould) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string registry;
    std::string script;
    int exitStatus;
    std::vector<std::string> shownInputs;  // input line texts the palette showed
    std::vector<std::string> printed;      // texts in the transcript
    std::vector<std::string> absent;       // texts nowhere in the transcript
  } cases[] = {
      {"loaded by default", {}, "", "qix_tm\n=1+2\n!close\n", 0, {"=3"}, {}, {"Tallymere tools"}},
      {"evaluation error keeps the line",
       {},
       "",
       "qix_tm\n=1/0\n!close\n",
       0,
       {"=1/0"},
       {Utf8(u8"除零异常")},
       {}},
      {"pad button", {}, "", "qix_tm\n!click ×\n!close\n", 0, {"=a*b/1000"}, {}, {}},
      {"alias from the registry",
       {},
       kRegistry,
       "cc\n!close\n",
       0,
       {},
       {"Tallymere tools cc\n", "Tallymere 3.0"},
       {}},
      {"palette at a prompt of another command",
       {},
       "",
       "ARX\n'qix_tm\n=2*4\n!close\n*cancel*\n",
       0,
       {"=8"},
       {},
       {}},
      {"last input shown again",
       {},
       "",
       "qix_tm\n=5-1\n!close\nqix_tm\n!close\n",
       0,
       {"=5-1", "=4"},
       {},
       {}},
      {"unload", {}, "", "ARX\nUnload\nTallymere v80\n", 0, {}, {kUnloadMessage}, {"stays mapped"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunProgram(c.script, c.registry, c.options);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    for (const std::string& input : c.shownInputs) {
      // The input may stand in any picture of the run, so the order of "=5-1" and "=4" is not
      // checked.
      EXPECT_TRUE(PictureShowsInput(run.output, input)) << "no input line \"" << input << "\" in\n"
                                                        << run.output;
    }
    for (const std::string& text : c.printed) {
      EXPECT_NE(run.output.find(text), std::string::npos) << "\"" << text << "\" not in\n"
                                                          << run.output;
    }
    for (const std::string& text : c.absent) {
      EXPECT_EQ(run.output.find(text), std::string::npos) << "\"" << text << "\" in\n"
                                                          << run.output;
    }
  }
}

// The palette is out of reach in three ways: the module is never loaded, the script unloads it
// first, or cc is typed with no registry to define it.
TEST(ProgramTest, PaletteCommandIsUnknownWithoutTheModuleAndAfterUnload) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string script;
  } cases[] = {
      {"--no-module", {"--no-module"}, "qix_tm\n"},
      {"unloaded", {}, "ARX\nUnload\nTallymere v80\nqix_tm\n"},
      {"unregistered alias", {}, "cc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunProgram(c.script, "", c.options);
    EXPECT_EQ(run.exitStatus, 1);
    // The palette's title would be in the transcript if one had been drawn.
    EXPECT_EQ(run.output.find("Tallymere 3.0"), std::string::npos) << "a palette opened:\n"
                                                                   << run.output;
    EXPECT_NE(run.errors.find("run.scr:"), std::string::npos) << "no script error: " << run.errors;
  }
}

TEST(ProgramTest, PaletteHidesForTheDrawingAndComesBackOnlyAfterAnError) {
  // The corner and the bar before the title tell a drawn frame from the prompt "Tallymere 3.0>",
  // which holds the same words.
  const std::string kPicture = "\xE2\x94\x8C\xE2\x94\x80 Tallymere 3.0";  // the frame's top left
  // Answers for the TEXT command: insertion point, height and rotation. Each case appends the
  // string itself: "4" doubles to "8.0", while "x" is no number and brings the error.
  const std::string text = "TEXT\n0,0\n1\n0\n";
  struct Case {
    const char* name;
    std::string script;
    int pictures;  // how often the palette is drawn after the input line
    std::vector<std::string> printed;
    int status;  // a script whose calculation failed fails
  } cases[] = {
      {"calculation ends the palette",
       text + "4\n\nqix_tm\n!click 132\n=a*2\nw\n-1,-1\n5,2\n\nLIST\nL\n\n",
       0,
       {Utf8(u8"请选择变量a的值："), "Command: LIST", "Text: \"8.0\""},
       0},
      {"error brings it back",
       text + "x\n\nqix_tm\n!click 132\n=a*2\nw\n-1,-1\n5,2\n\n!close\n",
       1,
       {Utf8(u8"请选择变量a的值："), Utf8(u8"数字错误")},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunProgram(c.script, "", {});
    EXPECT_EQ(run.exitStatus, c.status) << run.errors;
    const std::size_t input = run.output.find("Tallymere 3.0> =a*2");
    // This has to stop the test, because substr would throw on npos.
    ASSERT_NE(input, std::string::npos) << run.output;
    // Counting starts at the echoed input, so pictures drawn before it do not matter.
    EXPECT_EQ(CountOf(run.output.substr(input), kPicture), c.pictures) << run.output;
    std::size_t at = input;
    for (const std::string& part : c.printed) {
      const std::size_t found = run.output.find(part, at);
      EXPECT_NE(found, std::string::npos) << "\"" << part << "\" not in order in\n" << run.output;
      // Each later text is sought from the last match onwards. A missing text leaves the position
      // alone, so the remaining ones are still checked.
      if (found != std::string::npos) at = found;
    }
  }
}

}  // namespace
