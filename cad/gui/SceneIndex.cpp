#include "cad/gui/SceneIndex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cad::gui {
namespace {

constexpr std::size_t kFanout = 16;

template <class Item>
SceneIndex::Entry BoxAround(const Item* items, std::size_t count) {
  SceneIndex::Entry box{items[0].minX, items[0].minY, items[0].maxX, items[0].maxY, {}};
  for (std::size_t i = 1; i < count; ++i) {
    box.minX = std::min(box.minX, items[i].minX);
    box.minY = std::min(box.minY, items[i].minY);
    box.maxX = std::max(box.maxX, items[i].maxX);
    box.maxY = std::max(box.maxY, items[i].maxY);
  }
  return box;
}

// Sort-tile-recursive packing: slices by x centre, each slice by y centre.
template <class Item>
void Pack(std::vector<Item>& items) {
  const std::size_t n = items.size();
  const std::size_t leaves = (n + kFanout - 1) / kFanout;
  const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
  const std::size_t perSlice = std::max<std::size_t>(1, slices) * kFanout;
  auto cx = [](const Item& a) { return a.minX + a.maxX; };
  auto cy = [](const Item& a) { return a.minY + a.maxY; };
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return cx(a) < cx(b); });
  for (std::size_t at = 0; at < n; at += perSlice) {
    auto end = items.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + perSlice));
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(at), end,
              [&](const Item& a, const Item& b) { return cy(a) < cy(b); });
  }
}

bool Meets(double minX, double minY, double maxX, double maxY, const QRectF& area) {
  return maxX >= area.left() && minX <= area.right() && maxY >= area.top() && minY <= area.bottom();
}

}  // namespace

void SceneIndex::Clear() {
  m_entries.clear();
  m_order.clear();
  m_levels.clear();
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
  const std::vector<AcDbObjectId>& ids = record->entityIds();
  struct Placed {
    double minX, minY, maxX, maxY;
    AcDbObjectId id;
    std::uint32_t order;
  };
  std::vector<Placed> placed;
  placed.reserve(ids.size());
  for (const AcDbObjectId& id : ids) {
    if (id.isErased()) continue;
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbExtents extents;
    const bool known = entity->getGeomExtents(extents) == Acad::eOk && !extents.isEmpty();
    entity->close();
    if (!known) continue;
    placed.push_back({extents.minPoint().x, extents.minPoint().y, extents.maxPoint().x,
                      extents.maxPoint().y, id, static_cast<std::uint32_t>(placed.size())});
  }
  record->close();

  Pack(placed);
  m_entries.reserve(placed.size());
  m_order.reserve(placed.size());
  for (const Placed& p : placed) {
    m_entries.push_back({p.minX, p.minY, p.maxX, p.maxY, p.id});
    m_order.push_back(p.order);
  }
  // Levels of nodes over the packed entries, then over the nodes, up to one root level.
  std::size_t below = m_entries.size();
  bool overEntries = true;
  while (below > 0) {
    std::vector<Node> level;
    level.reserve((below + kFanout - 1) / kFanout);
    for (std::size_t at = 0; at < below; at += kFanout) {
      const std::size_t count = std::min(kFanout, below - at);
      const Entry box = overEntries ? BoxAround(m_entries.data() + at, count)
                                    : BoxAround(m_levels.back().data() + at, count);
      level.push_back({box.minX, box.minY, box.maxX, box.maxY, static_cast<std::uint32_t>(at),
                       static_cast<std::uint32_t>(count)});
    }
    below = level.size();
    m_levels.push_back(std::move(level));
    overEntries = false;
    if (below == 1) break;
  }
}

void SceneIndex::Query(const QRectF& area, const std::function<void(const Entry&)>& visit) const {
  if (m_levels.empty()) return;
  std::vector<std::uint32_t> found;
  // Depth-first from the root level: (level, node) pairs.
  std::vector<std::pair<std::size_t, std::uint32_t>> stack;
  const std::size_t top = m_levels.size() - 1;
  for (std::uint32_t i = 0; i < m_levels[top].size(); ++i) stack.emplace_back(top, i);
  while (!stack.empty()) {
    const auto [level, index] = stack.back();
    stack.pop_back();
    const Node& node = m_levels[level][index];
    if (!Meets(node.minX, node.minY, node.maxX, node.maxY, area)) continue;
    for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
      if (level > 0) {
        stack.emplace_back(level - 1, i);
      } else {
        const Entry& e = m_entries[i];
        if (Meets(e.minX, e.minY, e.maxX, e.maxY, area)) found.push_back(i);
      }
    }
  }
  std::sort(found.begin(), found.end(), [&](std::uint32_t a, std::uint32_t b) { return m_order[a] < m_order[b]; });
  for (std::uint32_t i : found) visit(m_entries[i]);
}

QRectF SceneIndex::Extents() const {
  if (m_levels.empty()) return QRectF(0, 0, -1, -1);
  const std::vector<Node>& root = m_levels.back();
  const Entry box = BoxAround(root.data(), root.size());
  return QRectF(QPointF(box.minX, box.minY), QPointF(box.maxX, box.maxY));
}

std::size_t SceneIndex::MemoryBytes() const {
  std::size_t bytes = m_entries.capacity() * sizeof(Entry) + m_order.capacity() * sizeof(std::uint32_t);
  for (const std::vector<Node>& level : m_levels) bytes += level.capacity() * sizeof(Node);
  return bytes;
}

}  // namespace cad::gui
