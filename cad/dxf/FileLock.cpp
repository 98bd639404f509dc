#include "cad/dxf/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cad::dxf {
namespace {

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "an unknown host";
  return name;
}

// The holder a lock file names, as read; a placeholder when it names none.
std::string HolderOf(int fd) {
  char text[256] = {};
  const ssize_t got = pread(fd, text, sizeof text - 1, 0);
  std::string holder(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r')) holder.pop_back();
  return holder.empty() ? "another session" : holder;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{
      static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
      static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
      static_cast<long long>(info.st_mtim.tv_nsec)};
}

std::string LockPath(const std::string& path) { return path + ".lock"; }

DrawingLock::DrawingLock(int fd, std::string path, std::string lockPath)
    : m_fd(fd), m_path(std::move(path)), m_lockPath(std::move(lockPath)) {}

DrawingLock::~DrawingLock() {
  // Unlinked while still held, so that nobody takes a lock on a file about to vanish
  // without seeing it gone (Take checks the name still leads to what it locked).
  unlink(m_lockPath.c_str());
  close(m_fd);
}

DrawingLock::Outcome DrawingLock::Take(const std::string& path, std::unique_ptr<DrawingLock>& lock,
                                       std::string& detail) {
  lock.reset();
  const std::string lockPath = LockPath(path);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      detail = "cannot make " + lockPath + ": " + std::strerror(errno);
      return Outcome::kNoLock;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      detail =
          why == EWOULDBLOCK ? HolderOf(fd) : "cannot lock " + lockPath + ": " + std::strerror(why);
      close(fd);
      return why == EWOULDBLOCK ? Outcome::kHeld : Outcome::kNoLock;
    }
    struct stat held;
    struct stat named;
    if (fstat(fd, &held) != 0 || stat(lockPath.c_str(), &named) != 0 || !SameFile(held, named)) {
      // The holder released it and removed the file meanwhile: lock the new one.
      close(fd);
      continue;
    }
    // A lock file left by a session that died is stale: it is ours now.
    const std::string holder = "process " + std::to_string(getpid()) + " on " + HostName() + "\n";
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, holder.data(), holder.size(), 0) != static_cast<ssize_t>(holder.size())) {
      detail = "cannot write " + lockPath + ": " + std::strerror(errno);
      unlink(lockPath.c_str());
      close(fd);
      return Outcome::kNoLock;
    }
    lock.reset(new DrawingLock(fd, path, lockPath));
    return Outcome::kLocked;
  }
  detail = "cannot lock " + lockPath + ": it keeps changing";
  return Outcome::kNoLock;
}

}  // namespace cad::dxf
