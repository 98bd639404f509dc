#include "cad/dxf/ImageBytes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/Files.h"

namespace cad::dxf {
namespace {

namespace fs = std::filesystem;
using tallymere_test::WriteFile;

// A file of its own for each test, removed when done.
class MappedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = fs::temp_directory_path() /
             ("image-bytes-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dxf");
  }
  void TearDown() override { fs::remove(m_path); }

  // bytes written to the file, then the file mapped.
  std::unique_ptr<ImageBytes> Map(const std::string& bytes) {
    WriteFile(m_path, bytes);
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    std::unique_ptr<ImageBytes> mapped = ImageBytes::MapFile(fd, bytes.size());
    ::close(fd);
    return mapped;
  }

  fs::path m_path;
};

// Bytes that differ from page to page, so that a page read from the wrong place shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>('A' + (i * 7 + i / 4096) % 26);
  return bytes;
}

TEST_F(MappedFile, BytesStayAsReadWhenAnotherProgramRewritesOrCutsTheFile) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const struct {
    const char* name;
    std::size_t size;
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"rewritten in place, shorter", 3 * page + 17,
       [](const fs::path& path) { WriteFile(path, "  0\nEOF\n"); }},
      {"truncated to nothing", 2 * page,
       [](const fs::path& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
      {"cut to half through a descriptor of its own", 5 * page + 1,
       [](const fs::path& path) {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(fs::file_size(path) / 2)), 0);
         EXPECT_EQ(::pwrite(fd, "changed", 7, 0), 7);
         ::close(fd);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string original = Pattern(c.size);
    std::unique_ptr<ImageBytes> bytes = Map(original);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->HoldsFilePages());
    EXPECT_EQ(bytes->View(), original);
    c.change(m_path);
    EXPECT_FALSE(bytes->HoldsFilePages());
    EXPECT_TRUE(bytes->View() == original) << "the bytes changed with the file";
    EXPECT_EQ(bytes->data()[bytes->size()], '\0');
  }
}

// The signal of a lease sent to the process as a whole, as the kernel may: it is passed
// on, every lease is asked, and none that is not breaking is given up.
TEST_F(MappedFile, LeaseSignalToTheProcessGivesUpNothingUnasked) {
  const std::string original = Pattern(5000);
  std::unique_ptr<ImageBytes> bytes = Map(original);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(::kill(::getpid(), SIGRTMIN + 4), 0);
  // A change of the file after the signal still finds the lease, and the watcher.
  EXPECT_TRUE(bytes->HoldsFilePages());
  WriteFile(m_path, "  0\nEOF\n");
  EXPECT_FALSE(bytes->HoldsFilePages());
  EXPECT_TRUE(bytes->View() == original);
}

TEST_F(MappedFile, FileOpenForWritingElsewhereIsNotMapped) {
  WriteFile(m_path, Pattern(100));
  const int writer = ::open(m_path.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const int fd = ::open(m_path.c_str(), O_RDONLY);
  EXPECT_FALSE(ImageBytes::MapFile(fd, 100));
  ::close(fd);
  ::close(writer);
}

TEST_F(MappedFile, FileThatChangedSizeSinceItWasOpenedIsNotMapped) {
  WriteFile(m_path, Pattern(100));
  const int fd = ::open(m_path.c_str(), O_RDONLY);
  EXPECT_FALSE(ImageBytes::MapFile(fd, 99));
  ::close(fd);
}

}  // namespace
}  // namespace cad::dxf
