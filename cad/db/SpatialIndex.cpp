#include "cad/db/SpatialIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "cad/db/DefaultInit.h"
#include "cad/db/HandleMap.h"
#include "cad/db/Stub.h"
#include "cad/db/Threads.h"
#include "cad/sdk/AcDbBlockReference.h"
#include "cad/sdk/AcDbDatabase.h"
#include "cad/sdk/AcDbEntity.h"
#include "cad/sdk/AcDbLine.h"
#include "cad/sdk/AcDbSymbolTable.h"
#include "cad/sdk/AcDbText.h"

namespace cad::db {
namespace {

using Position = std::uint32_t;

constexpr double kPerCell = 16.0;
// Boxes a thread takes at a time in laying out the grid.
constexpr std::size_t kPartSlots = 65536;
constexpr Box kNoBox{
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};

// A box with a NaN side passes no test: it need not be kept anywhere.
bool Selectable(const Box& b) {
  return !std::isnan(b.minX) && !std::isnan(b.minY) && !std::isnan(b.maxX) && !std::isnan(b.maxY);
}

bool Finite(const Box& b) {
  return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
         std::isfinite(b.maxY);
}

// The x and y of extents that a call returning status gave; kNoBox for none or empty ones.
Box BoxOfExtents(Acad::ErrorStatus status, const AcDbExtents& extents) {
  if (status != Acad::eOk || extents.isEmpty()) return kNoBox;
  return {extents.minPoint().x, extents.minPoint().y, extents.maxPoint().x, extents.maxPoint().y};
}

Box ExtentsBox(const AcDbEntity& entity) {
  AcDbExtents extents;
  const Acad::ErrorStatus status = entity.getGeomExtents(extents);
  return BoxOfExtents(status, extents);
}

// The entity's box as selection sees it, read without opening the entity (it may be open
// for write by the caller of the selection). An entity the load left unmade is measured
// from the file, not made.
Box BoxOf(const AcDbStub* stub) {
  if (stub->erased()) return kNoBox;
  if (stub->unmade()) {
    AcDbExtents extents;
    const Acad::ErrorStatus status =
        stub->database->fileAttachment()->hostExtentsOf(stub->unmadeRecord(), extents);
    return BoxOfExtents(status, extents);
  }
  const AcDbObject* object = stub->madeObject();
  if (object == nullptr || !object->isKindOf(AcDbEntity::desc())) return kNoBox;
  return ExtentsBox(*static_cast<const AcDbEntity*>(object));
}

// The object as a text, or null (also for one not made).
const AcDbText* TextOf(const AcDbStub* stub) {
  return stub->objectClass() == AcDbText::desc() ? static_cast<const AcDbText*>(stub->madeObject())
                                                 : nullptr;
}

// Whether the box of an entity can be read on any thread: one the load left unmade (the
// file's), an erased one (none), a text or a line (from its own values). Measuring any
// other, a block reference above all, may open objects.
bool MeasuredAnywhere(const AcDbStub* stub) {
  const AcRxClass* cls = stub->objectClass();
  return stub->unmade() || stub->erased() || cls == AcDbText::desc() || cls == AcDbLine::desc();
}

bool OpenForWrite(const AcDbStub* stub) {
  const AcDbObject* object = stub->madeObject();
  return object != nullptr && object->openMode() == AcDb::kForWrite;
}

bool IsLayout(AcDbStub* record) {
  const auto* block = PeekAs<AcDbBlockTableRecord>(AcDbObjectId(record));
  return block != nullptr && block->isLayout();
}

// Whether a change of the object may change what a block holds, and so the boxes of the
// references to it.
bool ChangesBlocks(AcDbStub* stub) {
  // Only the layouts' texts and lines are left unmade: none is worth making to ask.
  if (stub->unmade()) return false;
  const AcDbObject* object = stub->object();
  if (object == nullptr) return true;
  if (object->isKindOf(AcDbBlockTableRecord::desc())) return !IsLayout(stub);
  if (!object->isKindOf(AcDbEntity::desc())) return false;
  const AcDbObjectId owner = object->ownerId();
  return owner.isNull() || !IsLayout(owner.stub());
}

double Percentile(std::vector<double>& values, double fraction) {
  if (values.empty()) return 0.0;
  const auto at = values.begin() +
                  static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// The float just below (Down) or just above (Up) a double, or the double itself when a float
// holds it.
float Down(double v) {
  if (std::isnan(v) || std::isinf(v)) return static_cast<float>(v);
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  const float f = static_cast<float>(v);
  if (static_cast<double>(f) <= v) return f;
  // The float below a finite one by its bits (a library call per coordinate is too slow
  // for millions of boxes).
  if (f == 0.0f) return -std::numeric_limits<float>::denorm_min();
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return std::bit_cast<float>(f > 0.0f ? bits - 1 : bits + 1);
}

float Up(double v) { return -Down(-v); }

// An entity and its box in single precision, rounded outwards (the box holds the entity's
// own): half the memory of doubles.
struct Slot {
  float minX, minY, maxX, maxY;
  AcDbStub* stub;

  Box Outer() const { return {minX, minY, maxX, maxY}; }
  bool SameBox(const Slot& other) const {
    return minX == other.minX && minY == other.minY && maxX == other.maxX && maxY == other.maxY;
  }
};

// Sized first and filled by several threads, each touching its own pages.
using Slots = DefaultInitVector<Slot>;

Slot SlotOf(AcDbStub* stub) {
  float box[4];
  if (stub->unmade() && !stub->erased()) {
    stub->database->fileAttachment()->hostRoughBoxOf(stub->unmadeRecord(), box);
  } else {
    RoundOutwards(BoxOf(stub), box);
  }
  return {box[0], box[1], box[2], box[3], stub};
}

}  // namespace

Box SelectionBox(const AcDbEntity& entity) { return ExtentsBox(entity); }

void RoundOutwards(const Box& box, float out[4]) {
  out[0] = Down(box.minX);
  out[1] = Down(box.minY);
  out[2] = Up(box.maxX);
  out[3] = Up(box.maxY);
}

namespace {

// One question. The stored box decides wherever its rounding cannot change the answer (with
// the area rounded to floats both ways); otherwise, when an edge of the area lies within
// the rounding of the box's edge, the entity's own box decides.
class Question {
 public:
  Question(const Box& area, BoxTest test)
      : m_area(area),
        m_outer{Down(area.minX), Down(area.minY), Up(area.maxX), Up(area.maxY)},
        m_inner{Up(area.minX), Up(area.minY), Down(area.maxX), Down(area.maxY)},
        m_test(test) {}

  bool Takes(const Slot& slot) const {
    const Box box = slot.Outer();
    if (m_test == BoxTest::kInside) {
      if (Passes(box, m_area, m_test)) return true;
      if (!Passes(box, m_outer, m_test)) return false;
    } else {
      if (!Passes(box, m_area, m_test)) return false;
      if (box.minX < m_inner.maxX && box.maxX > m_inner.minX && box.minY < m_inner.maxY &&
          box.maxY > m_inner.minY) {
        return true;
      }
    }
    return Passes(BoxOf(slot.stub), m_area, m_test);
  }

 private:
  Box m_area;
  Box m_outer;
  Box m_inner;
  BoxTest m_test;
};

// A uniform grid of cells over positions of boxes: a box no larger than a cell is in the
// cell of its centre, so that the boxes meeting an area are in the cells the area reaches
// widened by one cell; any other box (larger, outside the grid, not finite) is a stray,
// tested by every question. The boxes of the build lie in one array grouped by cell (a
// counting sort, no allocation per cell); a box that leaves its place there leaves a gap,
// and one that comes later goes into a small array of its cell.
class Grid {
 public:
  // Lays the cells over the boxes (about kPerCell boxes in each) and puts every box in.
  void Build(const Slots& slots) {
    m_members.clear();
    m_added.clear();
    m_strays.clear();
    m_gaps = 0;
    m_columns = 0;
    m_rows = 0;
    // A big list is gone through in parts on several threads, each part's findings kept
    // apart and put together in the parts' order.
    const std::size_t parts = std::max<std::size_t>(1, slots.size() / kPartSlots);
    const unsigned threads = ThreadsFor(slots.size());
    auto partOf = [&](std::size_t k) {
      return std::pair(slots.size() * k / parts, slots.size() * (k + 1) / parts);
    };
    struct Part {
      double lowX = std::numeric_limits<double>::infinity();
      double lowY = lowX;
      double highX = -lowX;
      double highY = -lowX;
      std::size_t placed = 0;
      std::vector<double> widths;
      std::vector<double> heights;
      std::size_t count = 0;
      std::vector<Position> strays;
    };
    std::vector<Part> found(parts);
    const std::size_t sampleStep = std::max<std::size_t>(1, slots.size() / 4096);
    ForEachPart(parts, threads, [&](std::size_t k) {
      Part& part = found[k];
      const auto [first, last] = partOf(k);
      for (std::size_t p = first; p < last; ++p) {
        const Box b = slots[p].Outer();
        if (!Finite(b)) continue;
        const double cx = CentreX(b);
        const double cy = CentreY(b);
        part.lowX = std::min(part.lowX, cx);
        part.lowY = std::min(part.lowY, cy);
        part.highX = std::max(part.highX, cx);
        part.highY = std::max(part.highY, cy);
        ++part.placed;
        if (p % sampleStep == 0) {
          part.widths.push_back(b.maxX - b.minX);
          part.heights.push_back(b.maxY - b.minY);
        }
      }
    });
    double lowX = std::numeric_limits<double>::infinity();
    double lowY = lowX;
    double highX = -lowX;
    double highY = -lowX;
    std::vector<double> widths;
    std::vector<double> heights;
    std::size_t placed = 0;
    for (const Part& part : found) {
      lowX = std::min(lowX, part.lowX);
      lowY = std::min(lowY, part.lowY);
      highX = std::max(highX, part.highX);
      highY = std::max(highY, part.highY);
      placed += part.placed;
      widths.insert(widths.end(), part.widths.begin(), part.widths.end());
      heights.insert(heights.end(), part.heights.begin(), part.heights.end());
    }
    const double width = highX - lowX;
    const double height = highY - lowY;
    if (placed > 0 && std::isfinite(width) && std::isfinite(height)) {
      const double cells = std::max(1.0, static_cast<double>(placed) / kPerCell);
      const double side = width > 0.0 && height > 0.0 ? std::sqrt(width * height / cells)
                                                      : std::max(width, height) / cells;
      // Cells far below the coordinates' own precision would only make strays.
      const double floor = 1e-9 * std::max({1.0, std::fabs(lowX), std::fabs(lowY), std::fabs(highX),
                                            std::fabs(highY)});
      // Most boxes should fit a cell, whatever the spacing of their centres.
      m_width = std::max({side, Percentile(widths, 0.9), floor});
      m_height = std::max({side, Percentile(heights, 0.9), floor});
      for (int tries = 0; tries < 64; ++tries) {
        const double columns = std::floor(width / m_width) + 1.0;
        const double rows = std::floor(height / m_height) + 1.0;
        if (columns * rows <= 4.0 * cells + 16.0) {
          m_columns = static_cast<long>(columns);
          m_rows = static_cast<long>(rows);
          break;
        }
        m_width *= 2.0;
        m_height *= 2.0;
      }
      m_x0 = lowX;
      m_y0 = lowY;
    }
    const auto cells = static_cast<std::size_t>(m_columns * m_rows);
    // Counting sort by cell: m_first[c + 1] counts cell c, then becomes where it ends.
    m_first.assign(cells + 1, 0);
    m_added.resize(cells);
    m_count = 0;
    // Each slot's cell, worked out once for both passes (kGap: a stray or no box).
    DefaultInitVector<Position> cellOf(slots.size());
    ForEachPart(parts, threads, [&](std::size_t k) {
      Part& part = found[k];
      const auto [first, last] = partOf(k);
      for (std::size_t p = first; p < last; ++p) {
        cellOf[p] = kGap;
        const Box b = slots[p].Outer();
        if (!Selectable(b)) continue;
        ++part.count;
        const long cell = CellOf(b);
        if (cell < 0) {
          part.strays.push_back(static_cast<Position>(p));
          continue;
        }
        cellOf[p] = static_cast<Position>(cell);
      }
    });
    for (const Part& part : found) {
      m_count += part.count;
      m_strays.insert(m_strays.end(), part.strays.begin(), part.strays.end());
    }
    for (const Position cell : cellOf) {
      if (cell != kGap) ++m_first[cell + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) m_first[c + 1] += m_first[c];
    m_members.resize(m_first[cells]);
    std::vector<Position> next(m_first.begin(), m_first.end() - 1);
    for (std::size_t p = 0; p < slots.size(); ++p) {
      if (cellOf[p] != kGap) m_members[next[cellOf[p]]++] = static_cast<Position>(p);
    }
    m_straysAtBuild = m_strays.size();
  }

  void Insert(Position p, const Box& b) {
    if (!Selectable(b)) return;
    const long cell = CellOf(b);
    (cell < 0 ? m_strays : m_added[static_cast<std::size_t>(cell)]).push_back(p);
    ++m_count;
  }

  void Remove(Position p, const Box& b) {
    if (!Selectable(b)) return;
    const long cell = CellOf(b);
    if (cell >= 0) {
      const auto c = static_cast<std::size_t>(cell);
      const auto begin = m_members.begin() + m_first[c];
      const auto end = m_members.begin() + m_first[c + 1];
      if (const auto it = std::find(begin, end, p); it != end) {
        *it = kGap;
        ++m_gaps;
        --m_count;
        return;
      }
    }
    std::vector<Position>& members = cell < 0 ? m_strays : m_added[static_cast<std::size_t>(cell)];
    const auto it = std::find(members.begin(), members.end(), p);
    if (it == members.end()) return;
    *it = members.back();
    members.pop_back();
    --m_count;
  }

  // Whether the cells the area reaches are so large a part of the grid that reading every
  // box in order is faster than visiting cells.
  bool MostlyCovers(const Box& area) const {
    if (m_columns == 0) return true;
    const Range r = RangeOf(area);
    if (r.c0 > r.c1 || r.r0 > r.r1) return false;
    return 4.0 * static_cast<double>(r.c1 - r.c0 + 1) * static_cast<double>(r.r1 - r.r0 + 1) >=
           static_cast<double>(m_columns * m_rows);
  }

  // Calls visit(p) for the strays and for every position in the cells the area reaches;
  // every box that meets the area is among them.
  template <class Visit>
  void ForEachNear(const Box& area, Visit visit) const {
    for (const Position p : m_strays) visit(p);
    if (m_columns == 0) return;
    const Range r = RangeOf(area);
    for (long row = r.r0; row <= r.r1; ++row) {
      for (long column = r.c0; column <= r.c1; ++column) {
        const auto c = static_cast<std::size_t>(row * m_columns + column);
        for (Position i = m_first[c]; i < m_first[c + 1]; ++i) {
          if (m_members[i] != kGap) visit(m_members[i]);
        }
        for (const Position p : m_added[c]) visit(p);
      }
    }
  }

  // Whether so many boxes became strays or gaps since the cells were laid out that laying
  // them out again pays.
  bool Worn() const {
    return m_strays.size() > 2 * m_straysAtBuild + 256 + m_count / 64 || m_gaps > 256 + m_count / 4;
  }

  std::size_t MemoryBytes() const {
    std::size_t bytes =
        (m_first.capacity() + m_members.capacity() + m_strays.capacity()) * sizeof(Position) +
        m_added.capacity() * sizeof(std::vector<Position>);
    for (const auto& cell : m_added) bytes += cell.capacity() * sizeof(Position);
    return bytes;
  }

 private:
  struct Range {
    long c0, c1, r0, r1;
  };

  // Halves first: the sum of two large coordinates may overflow.
  static double CentreX(const Box& b) { return b.minX / 2 + b.maxX / 2; }
  static double CentreY(const Box& b) { return b.minY / 2 + b.maxY / 2; }

  // The column of x, -1 below the grid and m_columns above it (NaN counts as below).
  static long Step(double x, double origin, double size, long count) {
    const double t = std::floor((x - origin) / size);
    if (!(t >= 0.0)) return -1;
    return t >= static_cast<double>(count) ? count : static_cast<long>(t);
  }

  // The cell of a box, or -1 for a stray.
  long CellOf(const Box& b) const {
    if (m_columns == 0 || !Finite(b) || b.maxX - b.minX > m_width || b.maxY - b.minY > m_height)
      return -1;
    const long column = Step(CentreX(b), m_x0, m_width, m_columns);
    const long row = Step(CentreY(b), m_y0, m_height, m_rows);
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows) return -1;
    return row * m_columns + column;
  }

  // The cells an area reaches, widened by one cell on each side.
  Range RangeOf(const Box& area) const {
    return {std::max(0L, Step(area.minX - m_width, m_x0, m_width, m_columns)),
            std::min(m_columns - 1, Step(area.maxX + m_width, m_x0, m_width, m_columns)),
            std::max(0L, Step(area.minY - m_height, m_y0, m_height, m_rows)),
            std::min(m_rows - 1, Step(area.maxY + m_height, m_y0, m_height, m_rows))};
  }

  double m_x0 = 0.0;
  double m_y0 = 0.0;
  double m_width = 1.0;
  double m_height = 1.0;
  long m_columns = 0;
  long m_rows = 0;
  static constexpr Position kGap = std::numeric_limits<Position>::max();
  // Cell c (row by row) holds m_members[m_first[c] .. m_first[c + 1]) and m_added[c].
  std::vector<Position> m_first = {0};
  std::vector<Position> m_members;
  std::vector<std::vector<Position>> m_added;
  std::vector<Position> m_strays;
  std::size_t m_straysAtBuild = 0;
  std::size_t m_gaps = 0;
  std::size_t m_count = 0;
};

// Puts positions (distinct, below n) in increasing order: a bit per position when they are
// many, else a sort.
void InDrawingOrder(std::vector<Position>& positions, std::size_t n) {
  if (positions.size() < n / 32 + 64) {
    std::sort(positions.begin(), positions.end());
    return;
  }
  std::vector<std::uint64_t> bits((n + 63) / 64, 0);
  for (const Position p : positions) bits[p / 64] |= std::uint64_t{1} << (p % 64);
  positions.clear();
  for (std::size_t word = 0; word < bits.size(); ++word) {
    for (std::uint64_t w = bits[word]; w != 0; w &= w - 1) {
      positions.push_back(
          static_cast<Position>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(w))));
    }
  }
}

}  // namespace

// The index of one block record.
class SpatialIndex::Space {
 public:
  explicit Space(AcDbStub* record) : m_record(record) {}

  AcDbStub* Record() const { return m_record; }

  void Select(const std::vector<AcDbObjectId>& ids, const Box& area, BoxTest test,
              std::vector<AcDbObjectId>& found) {
    Sync(ids);
    if (!Selectable(area)) return;
    const Question question(area, test);
    if (m_grid.MostlyCovers(area)) {
      // Room for every entity: only the pages the ones found fill are ever touched, where
      // growing by doubling would fill and copy several buffers.
      found.reserve(found.size() + m_slots.size());
      for (const Slot& slot : m_slots) {
        if (question.Takes(slot)) found.emplace_back(slot.stub);
      }
      return;
    }
    std::vector<Position> hits;
    m_grid.ForEachNear(area, [&](Position p) {
      if (question.Takes(m_slots[p])) hits.push_back(p);
    });
    InDrawingOrder(hits, m_slots.size());
    found.reserve(found.size() + hits.size());
    for (const Position p : hits) found.emplace_back(m_slots[p].stub);
  }

  void NoteChanged(AcDbStub* stub) {
    if (!m_built) return;
    m_dirty.push_back(stub);
    // Past this many changes, building again costs no more than following each.
    if (m_dirty.size() > m_slots.size() / 2 + 4096) Forget();
  }
  void NoteListChanged() { m_listChanged = true; }
  void NoteBlocksChanged() { m_blocksChanged = true; }

  // Drops everything; the next question builds the index again.
  void Forget() {
    m_built = false;
    m_slots = {};
    m_dirty = {};
    m_positions.Clear();
    m_positioned = false;
    m_grid = Grid();
  }

  std::size_t MemoryBytes() const {
    return m_slots.capacity() * sizeof(Slot) + m_dirty.capacity() * sizeof(AcDbStub*) +
           m_positions.MemoryBytes() + m_grid.MemoryBytes();
  }

 private:
  void Sync(const std::vector<AcDbObjectId>& ids) {
    if (!m_built) {
      Build(ids);
      return;
    }
    if (m_listChanged || ids.size() < m_slots.size()) {
      FollowList(ids);
    } else if (ids.size() > m_slots.size()) {
      Extend(ids);
    }
    std::vector<AcDbStub*> dirty;
    dirty.swap(m_dirty);
    for (AcDbStub* stub : dirty) {
      const std::size_t p = Find(stub);
      if (p == kNowhere) {
        if (ChangesBlocks(stub)) m_blocksChanged = true;
        continue;
      }
      Update(p);
      if (OpenForWrite(stub)) m_dirty.push_back(stub);
    }
    std::sort(m_dirty.begin(), m_dirty.end());
    m_dirty.erase(std::unique(m_dirty.begin(), m_dirty.end()), m_dirty.end());
    if (m_blocksChanged) MeasureReferences();
    if (m_grid.Worn()) m_grid.Build(m_slots);
  }

  void Build(const std::vector<AcDbObjectId>& ids) {
    Forget();
    m_slots.resize(ids.size());
    // The boxes are read on several threads, each taking ranges of the list; the entities
    // whose measuring may open objects are measured here after them.
    constexpr std::size_t kRange = 16384;
    const std::size_t ranges = (ids.size() + kRange - 1) / kRange;
    std::vector<std::vector<std::size_t>> later(ranges);
    std::vector<std::vector<AcDbStub*>> open(ranges);
    ForEachPart(ranges, ThreadsFor(ids.size()), [&](std::size_t r) {
      const std::size_t last = std::min((r + 1) * kRange, ids.size());
      for (std::size_t p = r * kRange; p < last; ++p) {
        // The objects lie anywhere in memory: ask for the next ones early, and for a
        // text's string, which its box is measured from, once its object is there.
        if (p + 16 < last) __builtin_prefetch(ids[p + 16].stub());
        if (p + 8 < last) {
          const AcDbStub* ahead = ids[p + 8].stub();
          __builtin_prefetch(ahead->madeObject());
          if (const AcDbText* text = TextOf(ahead)) __builtin_prefetch(&text->textStringValue());
        }
        if (p + 4 < last) {
          if (const AcDbText* text = TextOf(ids[p + 4].stub()))
            __builtin_prefetch(text->textString());
        }
        AcDbStub* stub = ids[p].stub();
        if (!MeasuredAnywhere(stub)) {
          m_slots[p].stub = stub;
          later[r].push_back(p);
          continue;
        }
        m_slots[p] = SlotOf(stub);
        if (OpenForWrite(stub)) open[r].push_back(stub);
      }
    });
    for (std::size_t r = 0; r < ranges; ++r) {
      m_dirty.insert(m_dirty.end(), open[r].begin(), open[r].end());
      for (const std::size_t p : later[r]) {
        AcDbStub* stub = m_slots[p].stub;
        m_slots[p] = SlotOf(stub);
        if (OpenForWrite(stub)) m_dirty.push_back(stub);
      }
    }
    m_grid.Build(m_slots);
    m_built = true;
    m_listChanged = false;
    m_blocksChanged = false;
  }

  // Reads the entity that comes next in the list (a new slot at the end).
  void Take(AcDbStub* stub) {
    m_slots.push_back(SlotOf(stub));
    if (m_positioned && !stub->handle.isNull()) {
      m_positions.Insert(stub->handle.value(), static_cast<Position>(m_slots.size()));
    }
    if (OpenForWrite(stub)) m_dirty.push_back(stub);
  }

  // Entities appended since the last question.
  void Extend(const std::vector<AcDbObjectId>& ids) {
    for (std::size_t p = m_slots.size(); p < ids.size(); ++p) {
      Take(ids[p].stub());
      m_grid.Insert(static_cast<Position>(p), m_slots[p].Outer());
    }
  }

  // The list changed other than by appends: entities that stay keep their boxes.
  void FollowList(const std::vector<AcDbObjectId>& ids) {
    m_listChanged = false;
    const std::size_t old = m_slots.size();
    std::size_t same = 0;
    while (same < old && same < ids.size() && m_slots[same].stub == ids[same].stub()) ++same;
    if (same == ids.size()) {
      // Only the last ones left (an undone append, most often).
      for (std::size_t p = same; p < old; ++p) Drop(p);
      m_slots.resize(same);
      return;
    }
    if (same == old) {
      Extend(ids);
      return;
    }
    // Anything else: the slots in the new order, the positions and cells made again.
    Slots slots;
    slots.reserve(ids.size());
    for (const AcDbObjectId& id : ids) {
      AcDbStub* stub = id.stub();
      const std::size_t q = Find(stub);
      if (q != kNowhere) {
        slots.push_back(m_slots[q]);
      } else {
        slots.push_back(SlotOf(stub));
        if (OpenForWrite(stub)) m_dirty.push_back(stub);
      }
    }
    m_slots = std::move(slots);
    m_positions.Clear();
    m_positioned = false;
    m_grid.Build(m_slots);
  }

  // Forgets the entity at position q, which has left the end of the list (its slot goes
  // next).
  void Drop(std::size_t q) {
    const AcDbStub* stub = m_slots[q].stub;
    m_grid.Remove(static_cast<Position>(q), m_slots[q].Outer());
    if (m_positioned && !stub->handle.isNull() && m_positions.Find(stub->handle.value()) == q + 1) {
      m_positions.Erase(stub->handle.value());
    }
  }

  static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

  // The position of an entity of the list as the index last saw it; kNowhere when it is
  // not there.
  std::size_t Find(const AcDbStub* stub) {
    if (stub->handle.isNull()) {
      // Only while a file is read do entities lack handles.
      for (std::size_t p = 0; p < m_slots.size(); ++p) {
        if (m_slots[p].stub == stub) return p;
      }
      return kNowhere;
    }
    if (!m_positioned) {
      // Made on the first change after a build: a drawing only selected from never
      // needs it.
      for (std::size_t p = 0; p < m_slots.size(); ++p) {
        const AcDbStub* s = m_slots[p].stub;
        if (!s->handle.isNull())
          m_positions.Insert(s->handle.value(), static_cast<Position>(p + 1));
      }
      m_positioned = true;
    }
    const Position found = m_positions.Find(stub->handle.value());
    if (found == 0 || found > m_slots.size() || m_slots[found - 1].stub != stub) return kNowhere;
    return found - 1;
  }

  // Reads the entity at position p again.
  void Update(std::size_t p) {
    Slot& slot = m_slots[p];
    const Slot now = SlotOf(slot.stub);
    if (now.SameBox(slot)) return;
    m_grid.Remove(static_cast<Position>(p), slot.Outer());
    m_grid.Insert(static_cast<Position>(p), now.Outer());
    slot = now;
  }

  // What a block holds changed: every reference is measured again.
  void MeasureReferences() {
    m_blocksChanged = false;
    for (std::size_t p = 0; p < m_slots.size(); ++p) {
      const AcRxClass* cls = m_slots[p].stub->objectClass();
      if (cls != nullptr && cls->isDerivedFrom(AcDbBlockReference::desc())) Update(p);
    }
  }

  AcDbStub* m_record;
  bool m_built = false;
  bool m_listChanged = false;
  bool m_blocksChanged = false;
  Slots m_slots;  // in the record's drawing order
  // Position + 1 of each entity in m_slots, by handle (0: none), made when a change first
  // needs it.
  HandleMap<Position> m_positions;
  bool m_positioned = false;
  Grid m_grid;
  // Objects noted as changed since the last question, and those still open for write.
  std::vector<AcDbStub*> m_dirty;
};

SpatialIndex::SpatialIndex() = default;
SpatialIndex::~SpatialIndex() = default;

std::vector<AcDbObjectId> SpatialIndex::Select(AcDbObjectId record, const Box& area, BoxTest test) {
  std::vector<AcDbObjectId> found;
  const auto* block = PeekAs<AcDbBlockTableRecord>(record);
  if (block == nullptr || record.isErased()) return found;
  Space* space = nullptr;
  for (const auto& s : m_spaces) {
    if (s->Record() == record.stub()) space = s.get();
  }
  if (space == nullptr) space = m_spaces.emplace_back(std::make_unique<Space>(record.stub())).get();
  space->Select(block->entityIds(), area, test, found);
  return found;
}

void SpatialIndex::Changed(AcDbStub* stub) {
  for (const auto& space : m_spaces) space->NoteChanged(stub);
}

void SpatialIndex::ListChanged(AcDbStub* record) {
  if (m_spaces.empty()) return;
  const bool layout = IsLayout(record);
  for (const auto& space : m_spaces) {
    if (space->Record() == record) {
      space->NoteListChanged();
    } else if (!layout) {
      space->NoteBlocksChanged();
    }
  }
}

void SpatialIndex::HandlesChanged() {
  for (const auto& space : m_spaces) space->Forget();
}

std::size_t SpatialIndex::MemoryBytes() const {
  std::size_t bytes = 0;
  for (const auto& space : m_spaces) bytes += space->MemoryBytes();
  return bytes;
}

}  // namespace cad::db
