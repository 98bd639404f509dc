/*
 * Checks that SaveFileSafely either replaces a drawing completely, with the previous contents kept
 * in a backup, or fails with a message and leaves the old file as it was. The caller hands over a
 * producer, which passes the new bytes to a sink piece by piece and returns false to give up. Each
 * fixture test works in its own directory and lists it afterwards, so a temporary file left behind
 * shows up. Failures are provoked with real means: permissions, file size limits, locks and child
 * processes.
 */
#include "cad/dxf/SafeSave.h"
#include "tests/support/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cad::dxf {
namespace {

using tallymere_test::ReadFile;
using tallymere_test::WriteFile;

namespace fs = std::filesystem;

// The bytes are copied into the returned function, so it may be called after the argument is gone.
// They go to the sink as a single piece, and the sink's answer is passed on as the producer's.
std::function<bool(const ByteSink&)> Producing(const std::string& bytes) {
  return [bytes](const ByteSink& sink) { return sink(bytes); };
}

class SafeSave : public ::testing::Test {
 protected:
  // The name is made of the process id and the test's name, so tests running at the same time do
  // not meet. Process ids are reused, so leftovers under the same name are removed first.
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("tallymere-safesave-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    // A test may have ended early while the directory was not writable, and its entries could then
    // not be removed by an ordinary user.
    fs::permissions(m_dir, fs::perms::owner_all);
    fs::remove_all(m_dir);
  }
  // Names in the directory, so that a test can see no temporary file was left.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir))
      names.push_back(entry.path().filename().string());
    // The order in which a directory is read is not specified, so the names are sorted to be
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path m_dir;
};

// Only the last extension is replaced, and a dot in a folder's name or at the start of the file
// name does not count as one. A drawing that already ends in bak, in either case, gets a further
// .bak, because its backup would otherwise be the drawing itself.
TEST(SafeSaveNames, BackupReplacesTheExtension) {
  const struct {
    const char* path;
    const char* backup;
  } cases[] = {
      {"plan.dxf", "plan.bak"},         {"dir/plan.v2.DXF", "dir/plan.v2.bak"},
      {"dir.d/plan", "dir.d/plan.bak"}, {".dxf", ".dxf.bak"},
      {"plan.bak", "plan.bak.bak"},     {"dir/X.BAK", "dir/X.BAK.bak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(BackupPath(c.path), c.backup);
  }
}

TEST_F(SafeSave, ReplacesKeepingModeAndBackup) {
  fs::path file = m_dir / "plan.dxf";
  WriteFile(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(SaveFileSafely(file.string(), Producing("new drawing"), &error)) << error;
  EXPECT_EQ(ReadFile(file), "new drawing");
  EXPECT_EQ(ReadFile(m_dir / "plan.bak"), "old");
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask keeps the permission bits along with the set-id and sticky bits, and drops the file
  // type that st_mode also holds.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"plan.bak", "plan.dxf"}));

  // The second save finds plan.bak already there and has to replace it.
  ASSERT_TRUE(SaveFileSafely(file.string(), Producing("newer"), &error)) << error;
  EXPECT_EQ(ReadFile(m_dir / "plan.bak"), "new drawing") << "the backup is the previous save";
}

TEST_F(SafeSave, KeepsTheOwnerWhereAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  fs::path file = m_dir / "plan.dxf";
  WriteFile(file, "old");
  // The id only has to differ from root's: a replacement file created by root would belong to 0
  // unless the save hands it over.
  ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  std::string error;
  ASSERT_TRUE(SaveFileSafely(file.string(), Producing("new"), &error)) << error;
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

TEST_F(SafeSave, NewFileGetsNoBackup) {
  fs::path file = m_dir / "fresh.dxf";
  std::string error;
  ASSERT_TRUE(SaveFileSafely(file.string(), Producing("x"), &error)) << error;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"fresh.dxf"}));
}

// Pieces of every size, small ones gathered and large ones written in steps, arrive
// whole and in order.
TEST_F(SafeSave, PiecesOfAnySizeArriveInOrder) {
  std::vector<std::string> pieces;
  // The sizes mix a few bytes, several megabytes, an empty piece and values just off a power of
  // two, so pieces end at odd places in whatever buffer gathers them.
  for (std::size_t size : {std::size_t{1}, std::size_t{5000}, std::size_t{9} << 20, std::size_t{3},
                           (std::size_t{1} << 20) + 7, (std::size_t{4} << 20) - 1, std::size_t{0},
                           std::size_t{12345}}) {
    std::string piece(size, '\0');
    // Within a piece the letters step by 7 through the alphabet, and each piece starts one letter
    // later than the one before: the first runs a, h, o, the second b, i, p. Bytes that are lost,
    // doubled or swapped therefore show up as a difference.
    for (std::size_t k = 0; k < size; ++k)
      piece[k] = static_cast<char>('a' + (k * 7 + pieces.size()) % 26);
    pieces.push_back(piece);
  }
  std::string expected;
  for (const std::string& piece : pieces) expected += piece;
  fs::path file = m_dir / "large.dxf";
  std::string error;
  ASSERT_TRUE(SaveFileSafely(
      file.string(),
      [&](const ByteSink& sink) {
        for (const std::string& piece : pieces) {
          // A sink that returns false has failed, and the producer passes that on instead of
          // offering more pieces.
          if (!sink(piece)) return false;
        }
        return true;
      },
      &error))
      << error;
  const std::string written = ReadFile(file);
  // The sizes must agree before the contents are compared, because the mismatch call below reads
  // as many bytes from expected as there are in written.
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected)
      << "first difference at byte "
      << std::mismatch(written.begin(), written.end(), expected.begin()).first - written.begin();
}

TEST_F(SafeSave, ReplacesTheTargetOfASymbolicLink) {
  fs::create_directories(m_dir / "real");
  fs::path target = m_dir / "real" / "plan.dxf";
  WriteFile(target, "old");
  // The link's target is relative and is resolved from the folder holding the link, not from the
  // working directory.
  fs::create_symlink("real/plan.dxf", m_dir / "link.dxf");
  std::string error;
  ASSERT_TRUE(SaveFileSafely((m_dir / "link.dxf").string(), Producing("new"), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(m_dir / "link.dxf"));
  EXPECT_EQ(ReadFile(target), "new");
  // The backup belongs beside the real file, not beside the link.
  EXPECT_EQ(ReadFile(m_dir / "real" / "plan.bak"), "old");
}

TEST_F(SafeSave, FailuresLeaveTheOldFileAndNoTemporary) {
  fs::path file = m_dir / "plan.dxf";
  WriteFile(file, "old");
  WriteFile(m_dir / "plain", "not a directory");
  // The third producer hands over one piece and then reports failure, so the save has to drop what
  // was already written. The last case aims at the test's directory itself.
  const struct {
    const char* name;
    fs::path path;
    std::function<bool(const ByteSink&)> produce;
    const char* reason;
  } cases[] = {
      {"missing directory", m_dir / "nowhere" / "plan.dxf", Producing("new"),
       "cannot create a file"},
      {"directory is a file", m_dir / "plain" / "plan.dxf", Producing("new"),
       "cannot create a file"},
      {"producer fails midway", file, [](const ByteSink& sink) { return sink("half") && false; },
       "could not be written"},
      {"target is a directory", m_dir, Producing("new"), "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(SaveFileSafely(c.path.string(), c.produce, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.rfind(c.path.string(), 0), 0u) << error;
    EXPECT_EQ(ReadFile(file), "old");
    // The same list also shows that a failed save makes no backup.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"plain", "plan.dxf"}));
  }
}

// A save of size bytes under a file-size limit.
struct LimitedSave {
  const char* name;
  std::size_t size;
  rlim_t limit;
};

// The limits fall where the small buffered file, the first direct write, a later direct
// write (in the thread that writes behind) and a short direct write fail.
TEST_F(SafeSave, WriteFailingMidwayLeavesTheOldFile) {
  const LimitedSave cases[] = {
      {"buffered", std::size_t{3} << 20, rlim_t{1} << 16},
      {"first direct write", std::size_t{20} << 20, rlim_t{1} << 16},
      {"direct write at a buffer's end", (std::size_t{20} << 20) + 123, rlim_t{8} << 20},
      {"direct write cut short", std::size_t{20} << 20, (rlim_t{12} << 20) + 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = m_dir / "plan.dxf";
    WriteFile(file, "old");
    // A file size limit makes the kernel refuse the write part way, as a full disk does.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. An ordinary process cannot raise its hard limit again, so
    // lowering that would make the restoring below fail.
    struct rlimit small = saved;
    small.rlim_cur = c.limit;
    // By default this signal ends the process. While it is ignored, a write past the limit fails
    // with EFBIG, whose text is the "File too large" looked for below.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool saved_ok = SaveFileSafely(file.string(), Producing(std::string(c.size, 'x')), &error);
    // The limit binds the whole process, so it is lifted before the checks and before the next
    // case writes its old file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    EXPECT_NE(error.find("cannot write: File too large"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"plan.dxf"}));
  }
}

// Runs a save in a child that is not root (permissions do not bind root) and returns
// 0 when it failed with reason, 1 when it saved, 2 for another message.
int SaveAsNonRoot(const fs::path& file, const char* reason) {
  pid_t child = fork();
  if (child == 0) {
    // The group goes first, because after setuid the process is no longer root and may not change
    // its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string error;
    bool saved = SaveFileSafely(file.string(), Producing("new"), &error);
    // Leaving through _exit keeps the child from running the parent's exit handlers, flushing its
    // copied output buffers or going on with the remaining tests.
    _exit(saved ? 1 : error.find(reason) != std::string::npos ? 0 : 2);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(SafeSave, ReadOnlyFileIsNotReplaced) {
  fs::path file = m_dir / "plan.dxf";
  WriteFile(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  // The directory is open to everyone, so the child could create and rename files in it. The
  // refusal can then only come from the mode of the file.
  ASSERT_EQ(chmod(m_dir.c_str(), 0777), 0);
  EXPECT_EQ(SaveAsNonRoot(file, "read-only"), 0)
      << "1: saved anyway, 2: wrong message, 3: could not drop root";
  EXPECT_EQ(ReadFile(file), "old");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"plan.dxf"}));
}

TEST_F(SafeSave, UnwritableDirectory) {
  fs::path file = m_dir / "plan.dxf";
  WriteFile(file, "old");
  // The reverse of the test before: the file is writable by everyone and the directory by no one,
  // so it must be the creation of the new file that fails.
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  EXPECT_EQ(SaveAsNonRoot(file, "cannot create a file"), 0)
      << "1: saved anyway, 2: wrong message, 3: could not drop root";
  fs::permissions(m_dir, fs::perms::owner_all);
  EXPECT_EQ(ReadFile(file), "old");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"plan.dxf"}));
}

// The second half starts with plan.bak and plan.dxf as two names of one file. Renaming one name
// onto another of the same file succeeds and does nothing, so a backup staged as a further link
// would keep its staged name. The listing would show that.
TEST_F(SafeSave, DrawingNamedBakAndBackupThatIsAHardLinkLeaveNoStagedFile) {
  const fs::path bak = m_dir / "X.bak";
  WriteFile(bak, "old");
  std::string error;
  ASSERT_TRUE(SaveFileSafely(bak.string(), Producing("new"), &error)) << error;
  ASSERT_TRUE(SaveFileSafely(bak.string(), Producing("newer"), &error)) << error;
  EXPECT_EQ(ReadFile(bak), "newer");
  EXPECT_EQ(ReadFile(m_dir / "X.bak.bak"), "new");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"X.bak", "X.bak.bak"}));

  const fs::path plan = m_dir / "plan.dxf";
  WriteFile(plan, "old plan");
  ASSERT_EQ(link(plan.c_str(), (m_dir / "plan.bak").c_str()), 0);
  ASSERT_TRUE(SaveFileSafely(plan.string(), Producing("new plan"), &error)) << error;
  EXPECT_EQ(ReadFile(plan), "new plan");
  EXPECT_EQ(ReadFile(m_dir / "plan.bak"), "old plan");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"X.bak", "X.bak.bak", "plan.bak", "plan.dxf"}));
}

// Whoever runs the test, root included: a file without a write bit is not replaced.
TEST_F(SafeSave, FileWithoutWriteBitsIsReadOnlyEvenForRoot) {
  const fs::path file = m_dir / "plan.dxf";
  WriteFile(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  std::string error;
  EXPECT_FALSE(SaveFileSafely(file.string(), Producing("new"), &error));
  EXPECT_EQ(error, file.string() + " is read-only.");
  EXPECT_EQ(ReadFile(file), "old");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"plan.dxf"}));
}

// Under a file-size limit, with SIGXFSZ at its default (which kills), the save fails with
// a message instead, and leaves neither a partial file nor a changed drawing.
TEST_F(SafeSave, FileSizeLimitFailsTheSaveInsteadOfKillingTheProgram) {
  const LimitedSave cases[] = {
      {"buffered", std::size_t{1} << 20, rlim_t{1} << 16},
      {"written directly", std::size_t{20} << 20, rlim_t{8} << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = m_dir / "plan.dxf";
    WriteFile(file, "old");
    // The signal setting and the limit are changed in a child, so the test program keeps its own,
    // and a save that is killed takes only the child with it.
    const pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_DFL);
      // Both the soft and the hard limit are set here; the child exits afterwards, so nothing has
      // to be restored.
      struct rlimit small {
        c.limit, c.limit
      };
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
      std::string error;
      const bool saved = SaveFileSafely(file.string(), Producing(std::string(c.size, 'x')), &error);
      _exit(saved ? 1 : error.find("cannot write: File too large") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by SIGXFSZ has not exited normally, so it fails here with the signal's number
    // instead of reaching the exit code.
    ASSERT_TRUE(WIFEXITED(status))
        << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved anyway, 2: wrong message, 3: no limit";
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"plan.dxf"}));
  }
}

// A large file goes to the disk around the page cache (fresh cache pages cost more than
// the disk on virtual machines): of its pages, at most the last buffer's stay cached.
TEST_F(SafeSave, LargeFileBypassesThePageCache) {
  const fs::path file = m_dir / "large.dxf";
  WriteFile(file, "old");
  struct statx info {};
  // The mask tells whether the file system filled in the alignment at all; an alignment of 0 means
  // that this file cannot be opened for direct I/O. In both cases the cache would be used and the
  // count below would mean nothing.
  if (statx(AT_FDCWD, file.c_str(), 0, STATX_DIOALIGN, &info) != 0 ||
      (info.stx_mask & STATX_DIOALIGN) == 0 || info.stx_dio_offset_align == 0) {
    GTEST_SKIP() << "the temporary folder's file system has no direct I/O";
  }
  // The odd 777 bytes keep the size from being a multiple of any block size, so the end of the
  // file needs its own handling.
  const std::size_t size = (std::size_t{40} << 20) + 777;
  std::string error;
  ASSERT_TRUE(SaveFileSafely(file.string(), Producing(std::string(size, 'x')), &error)) << error;
  const int fd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Mapping the file does not read it, and no page of it is touched here, so the count shows what
  // the save left in the cache. The mapping stays valid after the descriptor is closed.
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  ASSERT_NE(map, MAP_FAILED);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // The division rounds up, as mincore fills one byte for each page begun. With pages of 4096
  // bytes there are 10240 full ones and one for the 777 bytes.
  std::vector<unsigned char> resident((size + page - 1) / page);
  ASSERT_EQ(mincore(map, size, resident.data()), 0);
  munmap(map, size);
  // Only the lowest bit of each byte says whether the page is resident; the others have no defined
  // meaning.
  const auto cached = static_cast<std::size_t>(std::count_if(
      resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }));
  EXPECT_LE(cached * page, std::size_t{4} << 20) << cached << " of " << resident.size() << " pages";
}

// A killed save's temporary file goes with the next save; one a running save holds stays.
TEST_F(SafeSave, StaleTemporaryGoesAndAHeldOneStays) {
  const fs::path file = m_dir / "plan.dxf";
  WriteFile(file, "old");
  WriteFile(m_dir / ".tallymere-save-Ab12Cd", "left by a killed save");
  WriteFile(m_dir / ".tallymere-save-Held00", "being written");
  const int held = open((m_dir / ".tallymere-save-Held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // A lock taken with flock belongs to this opening of the file, so it also stands against another
  // opening in the same process. The test can therefore play the part of the other running save.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::string error;
  EXPECT_TRUE(SaveFileSafely(file.string(), Producing("new"), &error)) << error;
  // Closing the descriptor gives up the lock but leaves the file, which the listing then finds;
  // the one nobody held is gone.
  close(held);
  EXPECT_EQ(Listing(),
            (std::vector<std::string>{".tallymere-save-Held00", "plan.bak", "plan.dxf"}));
}

}  // namespace
}  // namespace cad::dxf
