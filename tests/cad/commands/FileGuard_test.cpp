// Saves that cannot eat work, through the real program: a drawing file another program
// changed, a drawing another session has open, two sessions saving one file at once.

#include "cad/dxf/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

namespace fs = std::filesystem;
using tallymere_test::BinFolder;
using tallymere_test::ReadFile;
using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;

// A run of the program on drawing whose input is fed in two parts: between them, once the
// program has printed `until`, `meanwhile` runs (another program at work).
tallymere_test::ProgramRun RunInTwoParts(const ScratchFolder& folder, const std::string& drawing,
                                         const std::string& first, const std::string& until,
                                         const std::function<void()>& meanwhile,
                                         const std::string& second) {
  int input[2];
  tallymere_test::ProgramRun run;
  if (pipe(input) != 0) return run;
  const fs::path out = folder.Path() / ".out";
  const fs::path err = folder.Path() / ".err";
  const std::string program = (BinFolder() / "tallymere").string();
  const pid_t child = fork();
  if (child == 0) {
    // The child must close its own copy of the write end. While any copy stays open, the program's
    // standard input never reports end of file, even after the parent closes its side.
    dup2(input[0], 0);
    close(input[0]);
    close(input[1]);
    // Both logs are opened before chdir, so their paths resolve as they do in the parent, which
    // reads the same files.
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    if (chdir(folder.Path().c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), "--no-module", drawing.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and 127 matches no status the cases expect.
    _exit(127);
  }
  close(input[0]);
  // True only when one write took the whole text, so a short write fails the test instead of
  // feeding half a script.
  auto feed = [&](const std::string& text) {
    return write(input[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  };
  EXPECT_TRUE(feed(first));
  // Polls the output file every 10 ms, at most 1000 times, so for at least ten seconds. On a
  // timeout it goes on all the same: meanwhile and the second part still run, and the caller's
  // checks judge the result.
  for (int waited = 0; ReadFile(out).find(until) == std::string::npos && waited < 1000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  meanwhile();
  EXPECT_TRUE(feed(second));
  // End of input has to come before waitpid. A program still waiting for a line would otherwise
  // never exit, and both processes would hang.
  close(input[1]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal counts as -1, which differs from the 0 and 1 that the cases expect.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = ReadFile(out);
  run.errors = ReadFile(err);
  return run;
}

// The blank line after the string ends TEXT. Run one after the other in a single script, the two
// constants save X.dxf with "first" alone, then other.dxf with both texts.
const std::string kMakeDrawing = "TEXT\n0,0\n1\n0\nfirst\n\nSAVEAS\nX.dxf\n";
const std::string kOtherDrawing = "TEXT\n5,5\n1\n0\nby another program\n\nSAVEAS\nother.dxf\n";

TEST(FileGuard, FileChangedBehindTheSessionIsOverwrittenOnlyWhenTheUserSaysSo) {
  const struct {
    const char* name;
    // An empty string closes the input at the overwrite question itself, which is how the last
    // case gets status 1 with the file untouched.
    std::string answers;  // after QSAVE
    int status;
    bool overwritten;
    std::string printed;
  } cases[] = {
      {"No keeps the other program's file", "N\n", 0, false, "The drawing was not saved."},
      {"Enter is No", "\n", 0, false, "The drawing was not saved."},
      {"Yes overwrites", "Y\n", 0, true, "Saved X.dxf"},
      {"a script that answers nothing fails", "", 1, false, "Overwrite it? [Yes/No] <N>: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    ASSERT_EQ(RunScript(folder, kMakeDrawing + kOtherDrawing).status, 0);
    const std::string other = ReadFile(folder.Path() / "other.dxf");
    // The awaited text appears once the blank line has ended TEXT and the prompt is back. By then
    // X.dxf is open and the edit is in memory, so the copy lands between opening and QSAVE.
    const auto run = RunInTwoParts(
        folder, "X.dxf", "TEXT\n0,-5\n1\n0\nmine\n\n", "Enter text: \nCommand: ",
        [&] {
          fs::copy_file(folder.Path() / "other.dxf", folder.Path() / "X.dxf",
                        fs::copy_options::overwrite_existing);
        },
        "QSAVE\n" + c.answers);
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.output.find("X.dxf was changed by another program since it was opened. Overwrite "
                              "it? [Yes/No] <N>: "),
              std::string::npos);
    EXPECT_NE(run.output.find(c.printed), std::string::npos);
    const std::string now = ReadFile(folder.Path() / "X.dxf");
    EXPECT_EQ(now == other, !c.overwritten);
    EXPECT_EQ(now.find("mine") != std::string::npos, c.overwritten);
    // The session's drawing is written whole, not pieced together from the other file.
    EXPECT_EQ(now.find("by another program") != std::string::npos, !c.overwritten);
  }
}

TEST(FileGuard, DrawingAnotherSessionHasOpenIsReadOnlyAndAStaleLockIsTakenOver) {
  ScratchFolder folder;
  ASSERT_EQ(RunScript(folder, kMakeDrawing).status, 0);
  const std::string drawing = (folder.Path() / "X.dxf").string();
  // QSAVE comes first and SAVEAS second, so a single script shows that a refused save doesn't stop
  // the session from saving under another name.
  const std::string edit = "TEXT\n0,-5\n1\n0\nmine\n\nQSAVE\nSAVEAS\nY.dxf\n";
  {
    // The test process itself plays the other session, hence getpid() in the expected message. The
    // lock lives as long as this block, and the check after it relies on that release.
    std::unique_ptr<cad::dxf::DrawingLock> other;
    std::string detail;
    ASSERT_EQ(cad::dxf::DrawingLock::Take(drawing, other, detail),
              cad::dxf::DrawingLock::Outcome::kLocked)
        << detail;
    const auto run = RunScript(folder, edit, {"--no-module", "X.dxf"});
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.status, 1) << "a refused save fails the script";
    EXPECT_NE(
        run.output.find("X.dxf is open in another session (process " + std::to_string(getpid())),
        std::string::npos);
    EXPECT_NE(run.output.find("Error: X.dxf is open in another session; use SAVEAS."),
              std::string::npos);
    EXPECT_NE(run.output.find("Saved Y.dxf"), std::string::npos);
    EXPECT_EQ(ReadFile(drawing).find("mine"), std::string::npos);
    EXPECT_TRUE(fs::exists(cad::dxf::LockPath(drawing))) << "the other session's lock stays";
  }
  EXPECT_FALSE(fs::exists(cad::dxf::LockPath(drawing)));
  // A lock file nobody holds is left by a session that died.
  folder.Write("X.dxf.lock", "process 1 on a crashed machine\n");
  // Y.dxf is left from the first run, and edit has no line to answer a question about an existing
  // file.
  fs::remove(folder.Path() / "Y.dxf");
  const auto run = RunScript(folder, edit, {"--no-module", "X.dxf"});
  SCOPED_TRACE(Shown(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(ReadFile(drawing).find("mine"), std::string::npos);
  EXPECT_FALSE(fs::exists(cad::dxf::LockPath(drawing))) << "the lock goes with the session";
}

// In a folder the user may not write no lock file can be made: the drawing opens unlocked.
// Run as a user other than root, whom folder permissions do not bind.
TEST(FileGuard, NoLockInAFolderWithoutWriteAccess) {
  ScratchFolder folder;
  const fs::path drawing = folder.Write("X.dxf", "whatever");
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  // Root is dropped in a child, since the test process couldn't take it back. The group goes
  // first: once the user id has changed, the process may no longer change its group.
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::unique_ptr<cad::dxf::DrawingLock> lock;
    std::string detail;
    const auto outcome = cad::dxf::DrawingLock::Take(drawing.string(), lock, detail);
    _exit(outcome == cad::dxf::DrawingLock::Outcome::kNoLock && detail.find("cannot make") == 0
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Write access returns before the next assertion can leave the test, so the folder's contents
  // can be removed again.
  chmod(folder.Path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: locked or another reason, 3: could not drop root";
  EXPECT_FALSE(fs::exists(cad::dxf::LockPath(drawing.string())));
}

// Two sessions edit and save one drawing at the same moment, ten times over: each edit
// is in the file or its backup, or its session's run failed saying why.
TEST(FileGuard, TwoSessionsSavingOneFileNeverLoseAnEditSilently) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchFolder folder;
    ASSERT_EQ(RunScript(folder, kMakeDrawing).status, 0);
    const std::string drawing = (folder.Path() / "X.dxf").string();
    // Sized before the threads start, so each writes its own element and nothing reallocates; join
    // makes the results visible here.
    std::vector<tallymere_test::ProgramRun> runs(2);
    ScratchFolder scripts[2];
    std::vector<std::thread> sessions;
    for (int s = 0; s < 2; ++s) {
      sessions.emplace_back([&, s] {
        runs[s] =
            RunScript(scripts[s], "TEXT\n0,-5\n1\n0\nedit" + std::to_string(s) + "\n\nQSAVE\n",
                      {"--no-module", drawing});
      });
    }
    for (std::thread& session : sessions) session.join();
    // Both files count: if session 1 saves after session 0, edit0 may survive only in X.bak.
    const std::string kept = ReadFile(folder.Path() / "X.dxf") + ReadFile(folder.Path() / "X.bak");
    for (int s = 0; s < 2; ++s) {
      SCOPED_TRACE(Shown(runs[s]));
      const bool kept_edit = kept.find("edit" + std::to_string(s)) != std::string::npos;
      // QSAVE is the script's last line, so an overwrite question finds no answer and the run ends
      // inside the command. That and the lock refusal are the two accepted ways to fail, each with
      // status 1.
      const bool said =
          runs[s].status == 1 &&
          (runs[s].output.find("X.dxf is open in another session; use SAVEAS.") !=
               std::string::npos ||
           runs[s].errors.find("the input ends inside a command") != std::string::npos);
      EXPECT_TRUE(kept_edit || said);
    }
  }
}

}  // namespace
