// A map from handle values to T, for the tables the database keeps by handle. Handles are
// mostly dense (given out from the seed, or read from a file that was written so), so they
// index a table; a handle far beyond the table goes to a hash map instead of growing the
// table. Internal to cad/db.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <unordered_map>

#include "cad/sdk/AdeskTypes.h"

namespace cad::db {

// T{} stands for "nothing under this handle", and is all zero bytes: the table's room is
// mapped from the kernel, zeroed, and grown by moving its pages, so that room past the
// handles in use (a seed far above them) costs neither memory nor time until a handle
// lands there, and growing copies nothing.
template <class T>
class HandleMap {
  static_assert(std::is_scalar_v<T>, "a table entry is a number or a pointer");

 public:
  HandleMap() = default;
  HandleMap(const HandleMap&) = delete;
  HandleMap& operator=(const HandleMap&) = delete;
  ~HandleMap() { Clear(); }

  T Find(Adesk::UInt64 h) const {
    // Past what was written the table holds nothing, and reading there would map the
    // kernel's zero page: the write after it would then stop every thread of the process
    // to flush their view of the page.
    if (h < m_size) return h < m_written ? m_dense[h] : T{};
    const auto it = m_sparse.find(h);
    return it != m_sparse.end() ? it->second : T{};
  }
  void Insert(Adesk::UInt64 h, T value) {
    if (h >= m_size && h < 2 * m_size + 4096) {
      // Room reserved is taken whole, so that the table does not grow past it.
      const std::size_t size = std::max<std::size_t>({h + 1, 2 * m_size, m_capacity});
      if (size > m_capacity) Reallocate(size);
      m_size = size;
      // Sparse entries the table now covers move into it.
      for (auto it = m_sparse.begin(); it != m_sparse.end();) {
        if (it->first < m_size) {
          Write(it->first, it->second);
          it = m_sparse.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (h < m_size) {
      Write(h, value);
    } else {
      m_sparse[h] = value;
    }
  }
  // Room in the table for handles below limit.
  void Reserve(Adesk::UInt64 limit) {
    if (limit > m_capacity) Reallocate(limit);
  }
  void Erase(Adesk::UInt64 h) {
    if (h < m_size) {
      m_dense[h] = T{};
    } else {
      m_sparse.erase(h);
    }
  }
  void Clear() {
    if (m_dense != nullptr) munmap(m_dense, m_capacity * sizeof(T));
    m_dense = nullptr;
    m_size = m_capacity = m_written = 0;
    m_sparse = {};
  }
  std::size_t MemoryBytes() const {
    return m_capacity * sizeof(T) + m_sparse.size() * (sizeof(T) + 3 * sizeof(void*));
  }

 private:
  void Write(std::size_t h, T value) {
    m_dense[h] = value;
    m_written = std::max(m_written, h + 1);
  }
  // Entries past m_size stay zero, as nothing writes there: the grown room needs no
  // clearing, and the pages a move adds are the kernel's zero pages.
  void Reallocate(std::size_t capacity) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = (capacity * sizeof(T) + page - 1) / page * page;
    void* room =
        m_dense == nullptr
            ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
            : mremap(m_dense, m_capacity * sizeof(T), bytes, MREMAP_MAYMOVE);
    if (room == MAP_FAILED) throw std::bad_alloc();
    m_dense = static_cast<T*>(room);
    m_capacity = bytes / sizeof(T);
  }

  T* m_dense = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;  // whole pages of entries
  std::size_t m_written = 0;   // one past the last entry written
  std::unordered_map<Adesk::UInt64, T> m_sparse;
};

}  // namespace cad::db
