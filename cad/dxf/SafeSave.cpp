#include "cad/dxf/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace cad::dxf {

namespace {

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links at path to the file they finally name, which need not exist.
bool ResolveLinks(const std::string& path, std::string& target, std::string* error) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char link[PATH_MAX];
    ssize_t length = readlink(target.c_str(), link, sizeof link - 1);
    if (length < 0) {
      *error = path + ": cannot read the symbolic link: " + std::strerror(errno);
      return false;
    }
    std::string next(link, static_cast<std::size_t>(length));
    target = next.front() == '/' ? next : DirectoryOf(target) + "/" + next;
  }
  *error = path + ": too many levels of symbolic links";
  return false;
}

// Writes through a fixed buffer so that the many small pieces of an image cost few
// system calls.
class FileWriter {
 public:
  explicit FileWriter(int fd) : m_fd(fd) { m_buffer.reserve(kCapacity); }
  bool Put(std::string_view piece) {
    if (m_failed) return false;
    if (m_buffer.size() + piece.size() > kCapacity) {
      if (!Flush()) return false;
      if (piece.size() >= kCapacity) return WriteAll(piece);
    }
    m_buffer += piece;
    return true;
  }
  bool Flush() {
    bool ok = WriteAll(m_buffer);
    m_buffer.clear();
    return ok;
  }
  int Errno() const { return m_errno; }

 private:
  static constexpr std::size_t kCapacity = 1 << 20;
  // Written data is handed to the disk in steps of this size while the rest is still
  // being written, so that the final flush waits for little more than the last step.
  static constexpr std::size_t kWritebackStep = 4 << 20;
  bool WriteAll(std::string_view data) {
    while (!data.empty()) {
      ssize_t written = write(m_fd, data.data(), std::min(data.size(), kWritebackStep));
      if (written < 0) {
        if (errno == EINTR) continue;
        m_errno = errno;
        m_failed = true;
        return false;
      }
      data.remove_prefix(static_cast<std::size_t>(written));
      m_written += static_cast<std::size_t>(written);
      if (m_written - m_handedOff >= kWritebackStep) {
        // Advice only: fsync still decides whether the file reached the disk.
        sync_file_range(m_fd, static_cast<off_t>(m_handedOff),
                        static_cast<off_t>(m_written - m_handedOff), SYNC_FILE_RANGE_WRITE);
        m_handedOff = m_written;
      }
    }
    return true;
  }
  int m_fd;
  std::size_t m_written = 0;
  std::size_t m_handedOff = 0;
  std::string m_buffer;
  bool m_failed = false;
  int m_errno = 0;
};

constexpr std::string_view kTemporaryPrefix = ".tallymere-save-";

// A new temporary file in folder, locked (flock) for as long as this save holds it, so
// that another save can tell it from one a killed save left behind. Returns the open
// descriptor and its name, or -1 with errno.
int CreateLockedTemporary(const std::string& folder, std::string& name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    name = folder + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return -1;
    struct stat held;
    struct stat named;
    // Between mkstemp and the lock another save could have taken it for stale: then it
    // is gone from the folder and a new one is made.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
        stat(name.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      return fd;
    }
    close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Removes the temporary files of saves that no longer run (killed mid-save): those in
// folder whose lock nobody holds.
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kTemporaryPrefix) || name.size() != kTemporaryPrefix.size() + 6) continue;
    const std::string path = folder + "/" + std::string(name);
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}

}  // namespace

std::string BackupPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot <= nameStart) return path + ".bak";
  // A drawing named X.bak is its own backup name otherwise.
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".bak") return path + ".bak";
  return path.substr(0, dot) + ".bak";
}

bool SaveFileSafely(const std::string& path, const std::function<bool(const ByteSink&)>& produce,
                    std::string* error) {
  std::string message;
  std::string target;
  if (!ResolveLinks(path, target, &message)) {
    if (error != nullptr) *error = message;
    return false;
  }
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = path + ": " + why;
    return false;
  };

  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return fail("not a regular file");
  // A read-only drawing is not replaced behind its owner's back, though the directory
  // would allow it; nor, even for root (whom access() lets write anything), one without
  // any write permission bit.
  if (exists && (access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0)) {
    if (error != nullptr) *error = path + " is read-only.";
    return false;
  }
  // A file-size limit then makes the write fail (EFBIG) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);

  RemoveStaleTemporaries(DirectoryOf(target));
  std::string temporary;
  int fd = CreateLockedTemporary(DirectoryOf(target), temporary);
  if (fd < 0)
    return fail("cannot create a file in " + DirectoryOf(target) + ": " + std::strerror(errno));
  auto discard = [&](const std::string& why) {
    close(fd);
    unlink(temporary.c_str());
    return fail(why);
  };

  FileWriter writer(fd);
  bool produced = produce([&writer](std::string_view piece) { return writer.Put(piece); });
  if (!writer.Flush() || writer.Errno() != 0)
    return discard(std::string("cannot write: ") + std::strerror(writer.Errno()));
  if (!produced) return discard("the drawing could not be written");

  mode_t mode;
  if (exists) {
    mode = old.st_mode & 07777;
    // Changing the owner needs privileges; without them the file is the saver's own.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      errno = 0;
    }
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0)
    return discard(std::string("cannot set permissions: ") + std::strerror(errno));
  if (fsync(fd) != 0) return discard(std::string("cannot flush: ") + std::strerror(errno));
  if (close(fd) != 0) {
    unlink(temporary.c_str());
    return fail(std::string("cannot close: ") + std::strerror(errno));
  }

  if (exists) {
    // The backup is a second name of the old file, made before the rename, so that the
    // old drawing stays reachable whatever happens after.
    std::string backup = BackupPath(target);
    std::string staged = backup + ".tallymere-XXXXXX";
    int probe = mkstemp(staged.data());
    if (probe < 0) {
      unlink(temporary.c_str());
      return fail("cannot keep the previous file as " + backup + ": " + std::strerror(errno));
    }
    close(probe);
    unlink(staged.c_str());
    if (link(target.c_str(), staged.c_str()) != 0 || rename(staged.c_str(), backup.c_str()) != 0) {
      int why = errno;
      unlink(staged.c_str());
      unlink(temporary.c_str());
      return fail("cannot keep the previous file as " + backup + ": " + std::strerror(why));
    }
    // When the backup already was a name of the old file (a hard link), the rename did
    // nothing and the staged name is still there.
    unlink(staged.c_str());
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    int why = errno;
    unlink(temporary.c_str());
    return fail(std::string("cannot replace the file: ") + std::strerror(why));
  }
  int dir = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace cad::dxf
