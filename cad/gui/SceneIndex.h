// The view's spatial index of one drawing space: each entity's extents (x and y), bucketed
// by the centre of its box into a uniform grid of about 16 entities per cell, each cell
// with the box around its entities. Built at once from the space (a counting sort, linear
// in the entities) and rebuilt when the database changes. Entities without extents are
// not in it (the view draws nothing for them).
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
  struct Cell {
    double minX, minY, maxX, maxY;  // around its entries
    std::uint32_t first;            // its entries in m_entries
    std::uint32_t count;
  };

  std::vector<Entry> m_entries;          // grouped by cell, in drawing order inside each
  std::vector<std::uint32_t> m_order;    // the drawing order of each entry
  std::vector<std::uint32_t> m_byOrder;  // the entries in drawing order
  std::vector<Cell> m_cells;             // the cells that hold entries
  Entry m_extents{0, 0, -1, -1, {}};
  AcDbDatabase* m_database = nullptr;
  AcDbObjectId m_space;
  Adesk::UInt64 m_changeCount = 0;
};

}  // namespace cad::gui
