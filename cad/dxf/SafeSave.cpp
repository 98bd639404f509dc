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
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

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

// Writes through aligned buffers, so that the many small pieces of an image cost few
// system calls. Once a file outgrows a buffer, and its file system allows it, the buffers
// go to the disk by direct I/O: a buffered write takes a new page-cache page for each
// page written, and on virtual machines the kernel's first initialisation of a page can
// cost several times the writing of it. Direct writes take no page-cache pages, so a
// large save runs at the disk's speed whatever state the machine's memory is in. A
// thread then writes one buffer while the next is filled.
class FileWriter {
 public:
  explicit FileWriter(int fd) : m_fd(fd) {}
  ~FileWriter() {
    StopThread();
    for (char* buffer : m_buffers) std::free(buffer);
  }
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  bool Put(std::string_view piece) {
    if (m_failed) return false;
    if (m_buffers[0] == nullptr && (m_buffers[0] = NewBuffer()) == nullptr) return Fail(ENOMEM);
    while (!piece.empty()) {
      char* buffer = m_buffers[m_filling];
      const std::size_t n = std::min(piece.size(), kCapacity - m_used);
      // A save's pieces mostly follow one another through the drawing's bytes, most of
      // which the caches no longer hold: the bytes two pages on are asked for now (by
      // address, as they may lie past the piece's own bytes).
      const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(piece.data()) + 2 * kAlignment;
      for (std::size_t line = 0; line < n; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + line));
      std::memcpy(buffer + m_used, piece.data(), n);
      m_used += n;
      piece.remove_prefix(n);
      if (m_used == kCapacity && !Submit()) return false;
    }
    return true;
  }
  // Writes what the buffers still hold: the aligned part as the rest, the last bytes
  // (which direct I/O cannot write) through the page cache.
  bool Flush() {
    StopThread();
    if (m_failed) return false;
    char* buffer = m_buffers[m_filling];
    // Whole pages: the tail's page then holds no directly written bytes.
    const std::size_t aligned = m_direct ? m_used / kAlignment * kAlignment : 0;
    if (aligned > 0 && !WriteAll(buffer, aligned)) return Fail(m_writeErrno);
    StopDirect();
    if (m_used > aligned && !WriteAll(buffer + aligned, m_used - aligned))
      return Fail(m_writeErrno);
    m_used = 0;
    return true;
  }
  int Errno() const { return m_errno; }

 private:
  static constexpr std::size_t kAlignment = 4096;
  static constexpr std::size_t kCapacity = 4 << 20;
  // Buffered data is handed to the disk in steps of this size while the rest is still
  // being written, so that the final flush waits for little more than the last step.
  static constexpr std::size_t kWritebackStep = 4 << 20;

  static char* NewBuffer() { return static_cast<char*>(std::aligned_alloc(kAlignment, kCapacity)); }

  // Hands the full buffer on: to the writing thread when the file is written directly
  // (then the other buffer is filled meanwhile), else writes it here.
  bool Submit() {
    if (!m_triedDirect) {
      m_triedDirect = true;
      // More is to come: from here on the file is worth writing directly. Without a
      // second buffer, the one buffer is written here.
      if (StartDirect() && (m_buffers[1] = NewBuffer()) != nullptr)
        m_thread = std::thread([this] { WriteBehind(); });
    }
    if (!m_thread.joinable()) {
      m_used = 0;
      return WriteAll(m_buffers[0], kCapacity) || Fail(m_writeErrno);
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    if (m_writeErrno != 0) return Fail(m_writeErrno);
    m_pending = m_buffers[m_filling];
    m_busy = true;
    m_changed.notify_all();
    m_filling ^= 1;
    m_used = 0;
    return true;
  }
  void WriteBehind() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [this] { return m_busy || m_stopping; });
      if (!m_busy) return;
      lock.unlock();
      WriteAll(m_pending, kCapacity);
      lock.lock();
      m_busy = false;
      m_changed.notify_all();
    }
  }
  // Waits for the buffer being written, then ends the thread.
  void StopThread() {
    if (!m_thread.joinable()) return;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [this] { return !m_busy; });
      m_stopping = true;
      m_changed.notify_all();
    }
    m_thread.join();
    if (m_writeErrno != 0) Fail(m_writeErrno);
  }

  // Whether the file takes direct writes of the buffers' alignment; if so, turns them on.
  bool StartDirect() {
#ifdef STATX_DIOALIGN
    struct statx info {};
    if (statx(m_fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &info) != 0 ||
        (info.stx_mask & STATX_DIOALIGN) == 0 || info.stx_dio_mem_align == 0 ||
        info.stx_dio_offset_align == 0 || kAlignment % info.stx_dio_mem_align != 0 ||
        kAlignment % info.stx_dio_offset_align != 0) {
      return false;
    }
    const int flags = fcntl(m_fd, F_GETFL);
    if (flags < 0 || fcntl(m_fd, F_SETFL, flags | O_DIRECT) != 0) return false;
    m_direct = true;
    return true;
#else
    return false;
#endif
  }
  void StopDirect() {
    if (!m_direct) return;
    m_direct = false;
    m_handedOff = m_written;  // direct writes leave nothing to hand off
    const int flags = fcntl(m_fd, F_GETFL);
    if (flags >= 0) fcntl(m_fd, F_SETFL, flags & ~O_DIRECT);
  }

  // Writes size bytes from data; on failure sets m_writeErrno. Runs on one thread at a
  // time: the writing thread while it is busy, else the filling one.
  bool WriteAll(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      const std::size_t step = std::min(size - done, kWritebackStep);
      const ssize_t written = write(m_fd, data + done, step);
      if (written < 0) {
        if (errno == EINTR) continue;
        // The file system refused the direct write (nothing was written): the page cache
        // takes it.
        if (m_direct && errno == EINVAL) {
          StopDirect();
          continue;
        }
        m_writeErrno = errno;
        return false;
      }
      done += static_cast<std::size_t>(written);
      m_written += static_cast<std::size_t>(written);
      // A short direct write leaves the rest unaligned.
      if (m_direct && static_cast<std::size_t>(written) < step) StopDirect();
      HandOff();
    }
    return true;
  }
  // Advice only: fsync still decides whether the file reached the disk.
  void HandOff() {
    if (m_direct || m_written - m_handedOff < kWritebackStep) return;
    sync_file_range(m_fd, static_cast<off_t>(m_handedOff),
                    static_cast<off_t>(m_written - m_handedOff), SYNC_FILE_RANGE_WRITE);
    m_handedOff = m_written;
  }
  bool Fail(int error) {
    if (!m_failed) m_errno = error;
    m_failed = true;
    return false;
  }

  int m_fd;
  char* m_buffers[2] = {nullptr, nullptr};
  int m_filling = 0;       // the buffer being filled
  std::size_t m_used = 0;  // bytes of it filled
  bool m_failed = false;
  int m_errno = 0;
  bool m_triedDirect = false;
  // The writing side's state: the thread's while m_busy, the filling thread's otherwise.
  std::size_t m_written = 0;
  std::size_t m_handedOff = 0;
  bool m_direct = false;
  int m_writeErrno = 0;
  // The hand-over to the writing thread.
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  const char* m_pending = nullptr;
  bool m_busy = false;
  bool m_stopping = false;
};

// Drops the page cache's copy of the file at path, on a thread of its own, unless it is
// the file keep. The old backup goes when the new one takes its name, and the kernel
// then frees its cached pages on the spot: a big drawing's took the save 150 ms that its
// disk-bound writing can hide. The pages are clean or written back first, so nothing of
// the file is lost should the save fail. Advice only.
class CacheDrop {
 public:
  CacheDrop(const std::string& path, const struct stat& keep) {
    // Not a link's target, nor anything but a file of its own.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    // A small file's pages go faster than a thread starts.
    constexpr off_t kThreadFrom = off_t{1} << 20;
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_size < kThreadFrom ||
        (held.st_dev == keep.st_dev && held.st_ino == keep.st_ino)) {
      close(fd);
      return;
    }
    try {
      m_thread = std::thread([fd] {
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
      });
    } catch (const std::system_error&) {
      close(fd);
    }
  }
  ~CacheDrop() { Finish(); }
  CacheDrop(const CacheDrop&) = delete;
  CacheDrop& operator=(const CacheDrop&) = delete;
  void Finish() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::thread m_thread;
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

  std::optional<CacheDrop> oldBackup;
  if (exists) oldBackup.emplace(BackupPath(target), old);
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

  if (oldBackup) oldBackup->Finish();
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
