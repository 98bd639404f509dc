// The view's spatial index of one drawing space: each entity's extents (x and y) in a
// packed R-tree of 16 per node, built at once from the space and rebuilt when the
// database changes. Entities without extents are not in it (the view draws nothing for
// them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <QRectF>

#include "cad/sdk/AcDb.h"

namespace cad::gui {

class SceneIndex {
 public:
  struct Entry {
    double minX, minY, maxX, maxY;
    AcDbObjectId id;
  };

  // Reads the extents of the space's entities (erased ones left out), in drawing order.
  void Build(AcDbDatabase* database, AcDbObjectId space);
  void Clear();

  // The database and space the index was built from, and the database's change count then.
  AcDbDatabase* Database() const { return m_database; }
  AcDbObjectId Space() const { return m_space; }
  Adesk::UInt64 BuiltAtChange() const { return m_changeCount; }

  // Calls visit for every entry whose box meets the area, in drawing order.
  void Query(const QRectF& area, const std::function<void(const Entry&)>& visit) const;
  // The box around every entry; an empty rectangle (width -1) when there is none.
  QRectF Extents() const;
  std::size_t Size() const { return m_entries.size(); }
  // The bytes the index holds (its arrays' capacity).
  std::size_t MemoryBytes() const;

 private:
  struct Node {
    double minX, minY, maxX, maxY;
    std::uint32_t first;  // the first child (entry or node of the level below)
    std::uint32_t count;
  };

  std::vector<Entry> m_entries;             // grouped by leaf
  std::vector<std::uint32_t> m_order;       // drawing order of each entry
  std::vector<std::vector<Node>> m_levels;  // [0]: leaves over m_entries; last: the root level
  AcDbDatabase* m_database = nullptr;
  AcDbObjectId m_space;
  Adesk::UInt64 m_changeCount = 0;
};

}  // namespace cad::gui
