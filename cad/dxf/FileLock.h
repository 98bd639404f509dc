// Guarding a drawing's file while a session has it open: how the file looked (to tell
// whether another program changed it), and an advisory lock so that a second session
// knows the drawing is taken.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace cad::dxf {

// What tells one state of a file from another: its identity, size and modification time.
struct FileStamp {
  unsigned long long device;
  unsigned long long inode;
  long long size;
  long long modifiedSeconds;
  long long modifiedNanoseconds;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at path (links followed); nothing when there is no such file.
std::optional<FileStamp> StampOf(const std::string& path);

// The lock of one drawing file: the file LockPath(path) beside it, naming the process and
// host that hold it, and an OS lock (flock) on that file for as long as the holder lives,
// so that the lock file of a crashed session is known to be stale and is taken over.
class DrawingLock {
 public:
  enum class Outcome {
    kLocked,  // the lock is this session's
    kHeld,    // another session holds it; detail names the holder ("process 12 on host")
    kNoLock,  // no lock file can be made there; detail says why
  };
  // Tries to lock the drawing file at path; on kLocked, lock holds the lock.
  static Outcome Take(const std::string& path, std::unique_ptr<DrawingLock>& lock,
                      std::string& detail);
  // Removes the lock file and releases the lock.
  ~DrawingLock();
  DrawingLock(const DrawingLock&) = delete;
  DrawingLock& operator=(const DrawingLock&) = delete;

  // The drawing file locked.
  const std::string& Path() const { return m_path; }

 private:
  DrawingLock(int fd, std::string path, std::string lockPath);
  int m_fd;
  std::string m_path;
  std::string m_lockPath;
};

// "NAME.dxf.lock" for "NAME.dxf".
std::string LockPath(const std::string& path);

}  // namespace cad::dxf
