#include "cad/dxf/ImageBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace cad::dxf {

namespace {

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t WholePages(std::size_t bytes) { return (bytes + PageSize() - 1) & ~(PageSize() - 1); }

constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;

// The signal the kernel sends when a program wants to change a leased file: a real-time
// one, so that its information names the descriptor. Nothing else here uses it.
int LeaseSignal() { return SIGRTMIN + 4; }

// The watcher's thread, which alone takes the signal (sigwaitinfo); 0 before it runs.
std::atomic<pid_t> watcherThread{0};

// A lease signal sent to the process as a whole rather than to the watcher's thread (the
// leases are directed to it, but the signal may still come so) goes on to that thread,
// which then asks every lease it holds.
void OnLeaseSignal(int signal, siginfo_t*, void*) {
  const int saved = errno;
  ::syscall(SYS_tgkill, ::getpid(), watcherThread.load(), signal);
  errno = saved;
}

// The maps under lease, by the descriptor that holds each lease, and the thread that
// gives them up when their files are wanted. One for the process, never destroyed, as
// the thread may wake while the program ends.
class LeaseWatch {
 public:
  // The watch, started on first use; null when no thread or handler can be had.
  static LeaseWatch* Get() {
    static LeaseWatch* const watch = Start();
    return watch;
  }

  // Held while a lease is taken and its map entered, so that a break that comes at once
  // finds the map.
  std::mutex& Lock() { return m_lock; }
  void Enter(int fd, ImageBytes* bytes) { m_held[fd] = bytes; }
  // Sends the breaks of the lease fd is to take to the watcher's thread, with fd named.
  bool Direct(int fd) const {
    const f_owner_ex owner{F_OWNER_TID, watcherThread.load()};
    return ::fcntl(fd, F_SETSIG, LeaseSignal()) == 0 && ::fcntl(fd, F_SETOWN_EX, &owner) == 0;
  }
  void Leave(int fd, const ImageBytes* bytes) {
    auto held = m_held.find(fd);
    if (held != m_held.end() && held->second == bytes) m_held.erase(held);
  }

 private:
  static LeaseWatch* Start() {
    struct sigaction action {};
    action.sa_sigaction = OnLeaseSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    auto* watch = new LeaseWatch();
    std::promise<pid_t> started;
    try {
      std::thread([watch, &started] {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, LeaseSignal());
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        started.set_value(::gettid());
        watch->Run(signals);
      }).detach();
    } catch (const std::system_error&) {
      delete watch;
      return nullptr;
    }
    watcherThread.store(started.get_future().get());
    if (::sigaction(LeaseSignal(), &action, nullptr) != 0) return nullptr;
    return watch;
  }

  void Run(const sigset_t& signals) {
    for (;;) {
      siginfo_t info;
      if (sigwaitinfo(&signals, &info) < 0) continue;
      const std::lock_guard<std::mutex> hold(m_lock);
      if (info.si_code == POLL_MSG) {
        auto held = m_held.find(info.si_fd);
        if (held != m_held.end() && held->second->TakePrivateCopy()) m_held.erase(held);
        continue;
      }
      // Forwarded: which lease is breaking is not said.
      for (auto held = m_held.begin(); held != m_held.end();) {
        if (::fcntl(held->first, F_GETLEASE) != F_RDLCK && held->second->TakePrivateCopy())
          held = m_held.erase(held);
        else
          ++held;
      }
    }
  }

  std::mutex m_lock;
  std::unordered_map<int, ImageBytes*> m_held;
};

}  // namespace

ImageBytes::ImageBytes(std::string bytes)
    : m_owned(std::move(bytes)), m_data(m_owned.data()), m_size(m_owned.size()) {}

std::unique_ptr<ImageBytes> ImageBytes::MapFile(int fd, std::size_t size) {
  LeaseWatch* watch = LeaseWatch::Get();
  if (watch == nullptr || size == 0) return nullptr;
  const int leaseFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (leaseFd < 0) return nullptr;
  std::unique_ptr<ImageBytes> bytes(new ImageBytes());
  const std::lock_guard<std::mutex> hold(watch->Lock());
  struct stat info {};
  const auto giveUp = [&] {
    ::fcntl(leaseFd, F_SETLEASE, F_UNLCK);
    ::close(leaseFd);
    return nullptr;
  };
  // Directed first: taking the lease makes the process the owner only of a file that has
  // none.
  if (!watch->Direct(leaseFd) || ::fcntl(leaseFd, F_SETLEASE, F_RDLCK) != 0) return giveUp();
  // Changed between its opening and the lease: the caller's read sees what it is now.
  if (::fstat(leaseFd, &info) != 0 || static_cast<std::size_t>(info.st_size) != size)
    return giveUp();
  // The file's pages, then one zero page, in one reserved range that starts on a huge
  // page's bound: the page cache holds a big file in huge pages where it can, and those
  // are mapped whole only at such bounds.
  const std::size_t filePages = WholePages(size);
  const std::size_t length = filePages + PageSize();
  const std::size_t slack = size >= kHugePage ? kHugePage : 0;
  void* reserved = ::mmap(nullptr, length + slack, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) return giveUp();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(reserved);
  const std::size_t skip = slack == 0 ? 0 : (kHugePage - start % kHugePage) % kHugePage;
  char* const range = static_cast<char*>(reserved) + skip;
  if (skip > 0) ::munmap(reserved, skip);
  if (slack > skip) ::munmap(range + length, slack - skip);
  // Not populated here: the scan's threads fault in their own parts side by side.
  if (::mmap(range, filePages, PROT_READ, MAP_PRIVATE | MAP_FIXED, leaseFd, 0) == MAP_FAILED) {
    ::munmap(range, length);
    return giveUp();
  }
  bytes->m_data = range;
  bytes->m_size = size;
  bytes->m_mapLength = length;
  bytes->m_leaseFd = leaseFd;
  watch->Enter(leaseFd, bytes.get());
  return bytes;
}

bool ImageBytes::TakePrivateCopy() {
  const std::size_t filePages = WholePages(m_size);
  void* copy =
      ::mmap(nullptr, filePages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (copy == MAP_FAILED) return false;
  std::memcpy(copy, m_data, m_size);
  // The copy moves onto the map's own addresses, so that every view into the bytes stays
  // good; readers meanwhile see the same bytes from one or the other.
  if (::mprotect(copy, filePages, PROT_READ) != 0 ||
      ::mremap(copy, filePages, filePages, MREMAP_MAYMOVE | MREMAP_FIXED,
               const_cast<char*>(m_data)) == MAP_FAILED) {
    ::munmap(copy, filePages);
    return false;
  }
  ::fcntl(m_leaseFd, F_SETLEASE, F_UNLCK);
  ::close(m_leaseFd);
  m_leaseFd = -1;
  return true;
}

bool ImageBytes::HoldsFilePages() const {
  LeaseWatch* watch = LeaseWatch::Get();
  if (watch == nullptr) return false;
  const std::lock_guard<std::mutex> hold(watch->Lock());
  return m_leaseFd >= 0;
}

ImageBytes::~ImageBytes() {
  if (m_mapLength == 0) return;
  {
    const std::lock_guard<std::mutex> hold(LeaseWatch::Get()->Lock());
    if (m_leaseFd >= 0) {
      LeaseWatch::Get()->Leave(m_leaseFd, this);
      ::fcntl(m_leaseFd, F_SETLEASE, F_UNLCK);
      ::close(m_leaseFd);
    }
  }
  ::munmap(const_cast<char*>(m_data), m_mapLength);
}

}  // namespace cad::dxf
