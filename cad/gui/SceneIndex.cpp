/*
 * Keeps the bounding boxes of a space's entities in a grid and finds those that meet a rectangle,
 * in drawing order. Build groups the entries by cell and gives each occupied cell the joint bounds
 * of its entries; Query tests cells first, then the entries inside. m_order maps a storage slot to
 * its drawing position and m_byOrder maps back. The index is a snapshot: changes to the drawing
 * show only after another Build, and the database, space and change count are stored with it.
 */
#include "cad/gui/SceneIndex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cad::gui {
namespace {

constexpr double kPerCell = 16.0;

// Touching edges count, so boxes without width or height, such as those of horizontal and vertical
// lines, are found. The area's top is taken as its smallest y.
bool Meets(double minX, double minY, double maxX, double maxY, const QRectF& area) {
  return maxX >= area.left() && minX <= area.right() && maxY >= area.top() && minY <= area.bottom();
}

}  // namespace

void SceneIndex::Clear() {
  m_entries.clear();
  m_order.clear();
  m_byOrder.clear();
  m_cells.clear();
  // A maximum below the minimum marks the extents as empty.
  m_extents = Entry{0, 0, -1, -1, {}};
  m_database = nullptr;
  m_space = AcDbObjectId::kNull;
  m_changeCount = 0;
}

void SceneIndex::Build(AcDbDatabase* database, AcDbObjectId space) {
  Clear();
  m_database = database;
  m_space = space;
  if (database == nullptr) return;
  m_changeCount = database->changeCount();
  AcDbBlockTableRecord* record = nullptr;
  if (acdbOpenObject(record, space, AcDb::kForRead) != Acad::eOk) return;
  std::vector<Entry> placed;
  placed.reserve(record->entityIds().size());
  for (const AcDbObjectId& id : record->entityIds()) {
    if (id.isErased()) continue;
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents extents;
    // An entity without usable extents gets no entry, so Query never reports it. It is closed
    // before that test, so skipping it leaves nothing open.
    const bool known = entity->getGeomExtents(extents) == Acad::eOk && !extents.isEmpty();
    entity->close();
    if (!known) continue;
    placed.push_back({extents.minPoint().x, extents.minPoint().y, extents.maxPoint().x,
                      extents.maxPoint().y, id});
  }
  record->close();
  if (placed.empty()) return;

  Entry& all = m_extents;
  all = placed.front();
  for (const Entry& e : placed) {
    all.minX = std::min(all.minX, e.minX);
    all.minY = std::min(all.minY, e.minY);
    all.maxX = std::max(all.maxX, e.maxX);
    all.maxY = std::max(all.maxY, e.maxY);
  }
  // A square-ish grid over the extents with about kPerCell entities per cell.
  const double width = std::max(all.maxX - all.minX, 1e-300);
  const double height = std::max(all.maxY - all.minY, 1e-300);
  // For 1600 entities over an area of 400 by 100 this gives 100 cells: the square root of 100 *
  // 400 / 100 is 20 columns, and 100 / 20 leaves 5 rows.
  const double cells = std::max(1.0, static_cast<double>(placed.size()) / kPerCell);
  const auto columns =
      static_cast<std::size_t>(std::clamp(std::sqrt(cells * width / height), 1.0, 65536.0));
  const auto rows =
      static_cast<std::size_t>(std::clamp(cells / static_cast<double>(columns), 1.0, 65536.0));
  // The centre decides, so each entity is in exactly one cell even when its box reaches into
  // others. A centre on the right edge gives cx = 1, which with 20 columns means column 20; the
  // minimum brings it back to 19.
  auto cellOf = [&](const Entry& e) {
    const double cx = ((e.minX + e.maxX) / 2 - all.minX) / width;
    const double cy = ((e.minY + e.maxY) / 2 - all.minY) / height;
    const auto column = std::min(
        columns - 1, static_cast<std::size_t>(std::max(0.0, cx * static_cast<double>(columns))));
    const auto row =
        std::min(rows - 1, static_cast<std::size_t>(std::max(0.0, cy * static_cast<double>(rows))));
    return row * columns + column;
  };
  // Counting sort by cell; stable, so each cell keeps the drawing order.
  std::vector<std::uint32_t> starts(rows * columns + 1, 0);
  std::vector<std::uint32_t> cellIndex(placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    cellIndex[i] = static_cast<std::uint32_t>(cellOf(placed[i]));
    ++starts[cellIndex[i] + 1];
  }
  // Counts were stored one place further on, so the running sum turns starts[c] into the first
  // slot of cell c: counts 2, 0, 3 become 0, 2, 2, 5.
  for (std::size_t c = 1; c < starts.size(); ++c) starts[c] += starts[c - 1];
  m_entries.resize(placed.size());
  m_order.resize(placed.size());
  m_byOrder.resize(placed.size());
  // A copy moves forward as slots fill, because starts is still needed to cut the cells.
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const std::uint32_t at = next[cellIndex[i]]++;
    m_entries[at] = placed[i];
    m_order[at] = static_cast<std::uint32_t>(i);
    m_byOrder[i] = at;
  }
  for (std::size_t c = 0; c + 1 < starts.size(); ++c) {
    const std::uint32_t first = starts[c];
    const std::uint32_t count = starts[c + 1] - first;
    if (count == 0) continue;
    // The bounds come from the entries, not the grid lines, since boxes may stick out of their
    // cell. Empty cells are not stored.
    Cell cell{m_entries[first].minX,
              m_entries[first].minY,
              m_entries[first].maxX,
              m_entries[first].maxY,
              first,
              count};
    for (std::uint32_t i = first + 1; i < first + count; ++i) {
      cell.minX = std::min(cell.minX, m_entries[i].minX);
      cell.minY = std::min(cell.minY, m_entries[i].minY);
      cell.maxX = std::max(cell.maxX, m_entries[i].maxX);
      cell.maxY = std::max(cell.maxY, m_entries[i].maxY);
    }
    m_cells.push_back(cell);
  }
  m_cells.shrink_to_fit();
}

void SceneIndex::Query(const QRectF& area, const std::function<void(const Entry&)>& visit) const {
  if (m_entries.empty()) return;
  // The whole drawing in view (zoomed to the extents): every entry, without sorting.
  if (area.left() <= m_extents.minX && area.right() >= m_extents.maxX &&
      area.top() <= m_extents.minY && area.bottom() >= m_extents.maxY) {
    for (std::uint32_t at : m_byOrder) visit(m_entries[at]);
    return;
  }
  std::vector<std::uint32_t> found;
  for (const Cell& cell : m_cells) {
    if (!Meets(cell.minX, cell.minY, cell.maxX, cell.maxY, area)) continue;
    for (std::uint32_t i = cell.first; i < cell.first + cell.count; ++i) {
      const Entry& e = m_entries[i];
      if (Meets(e.minX, e.minY, e.maxX, e.maxY, area)) found.push_back(i);
    }
  }
  // The matches were gathered cell by cell; sorting by drawing position lets later entities be
  // visited, and so painted, after earlier ones.
  std::sort(found.begin(), found.end(),
            [&](std::uint32_t a, std::uint32_t b) { return m_order[a] < m_order[b]; });
  for (std::uint32_t i : found) visit(m_entries[i]);
}

QRectF SceneIndex::Extents() const {
  // The negative size tells an empty index from a drawing whose extents merely have zero width or
  // height.
  if (m_entries.empty()) return QRectF(0, 0, -1, -1);
  return QRectF(QPointF(m_extents.minX, m_extents.minY), QPointF(m_extents.maxX, m_extents.maxY));
}

std::size_t SceneIndex::MemoryBytes() const {
  // Counts capacity, the memory really allocated, rather than the elements in use.
  return m_entries.capacity() * sizeof(Entry) +
         (m_order.capacity() + m_byOrder.capacity()) * sizeof(std::uint32_t) +
         m_cells.capacity() * sizeof(Cell);
}

}  // namespace cad::gui
