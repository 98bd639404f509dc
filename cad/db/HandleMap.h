// A map from handle values to T, for the tables the database keeps by handle. Handles are
// mostly dense (given out from the seed, or read from a file that was written so), so they
// index a table; a handle far beyond the table goes to a hash map instead of growing the
// table. Internal to cad/db.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "cad/sdk/AdeskTypes.h"

namespace cad::db {

// T{} stands for "nothing under this handle".
template <class T>
class HandleMap {
 public:
  T Find(Adesk::UInt64 h) const {
    if (h < m_dense.size()) return m_dense[h];
    const auto it = m_sparse.find(h);
    return it != m_sparse.end() ? it->second : T{};
  }
  void Insert(Adesk::UInt64 h, T value) {
    if (h >= m_dense.size() && h < 2 * m_dense.size() + 4096) {
      // Room reserved is taken whole, so that the table does not grow past it.
      m_dense.resize(std::max<std::size_t>({h + 1, 2 * m_dense.size(), m_dense.capacity()}), T{});
      // Sparse entries the table now covers move into it.
      for (auto it = m_sparse.begin(); it != m_sparse.end();) {
        if (it->first < m_dense.size()) {
          m_dense[it->first] = it->second;
          it = m_sparse.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (h < m_dense.size()) {
      m_dense[h] = value;
    } else {
      m_sparse[h] = value;
    }
  }
  // Room in the table for handles below limit.
  void Reserve(Adesk::UInt64 limit) {
    if (limit > m_dense.size()) m_dense.reserve(limit);
  }
  void Erase(Adesk::UInt64 h) {
    if (h < m_dense.size()) {
      m_dense[h] = T{};
    } else {
      m_sparse.erase(h);
    }
  }
  void Clear() {
    m_dense = {};
    m_sparse = {};
  }
  std::size_t MemoryBytes() const {
    return m_dense.capacity() * sizeof(T) + m_sparse.size() * (sizeof(T) + 3 * sizeof(void*));
  }

 private:
  std::vector<T> m_dense;
  std::unordered_map<Adesk::UInt64, T> m_sparse;
};

}  // namespace cad::db
