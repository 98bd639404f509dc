// The spatial index of a database: the x and y of each entity's extents box, for the block
// records that window, crossing and pick selections ask about (model space, paper space).
//
// A record's index is built when it is first asked about, so that loading a drawing costs
// nothing for it, and is kept current from then on by the notes the database library gives
// where it changes an entity: an open for write, an append, an erase (under a write open),
// an undo or a redo, a change of a block record's entity list. The notes are only collected
// when they come; the index brings itself up to date at the next question, in time
// proportional to what changed. An entity still open for write is read again at every
// question until it is closed, so that a question asked between a change and its close sees
// the change.
//
// Inside, each record's boxes are kept by position in its drawing order, in single precision
// rounded outwards (the entity's own box decides where an area's edge falls within the
// rounding), with a uniform grid over them (an entity in the cell of its box's centre; an
// entity larger than a cell or outside the grid in a list of its own) and, once a change
// needs it, the position of each entity by handle. About 30 bytes per entity.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "cad/sdk/AcDbObject.h"

class AcDbStub;
class AcDbEntity;

namespace cad::db {

// An axis-aligned box in x and y.
struct Box {
  double minX, minY, maxX, maxY;
};

enum class BoxTest {
  kInside,    // the box lies wholly inside the area (its border included)
  kCrossing,  // the box lies inside the area or meets its border
};

inline bool Passes(const Box& box, const Box& area, BoxTest test) {
  return test == BoxTest::kInside ? box.minX >= area.minX && box.maxX <= area.maxX &&
                                        box.minY >= area.minY && box.maxY <= area.maxY
                                  : box.minX <= area.maxX && box.maxX >= area.minX &&
                                        box.minY <= area.maxY && box.maxY >= area.minY;
}

// The box an entity is selected by: its extents' x and y; NaN sides (passing no test)
// when it has none or they are empty.
Box SelectionBox(const AcDbEntity& entity);
// The box in floats rounded outwards (minX, minY, maxX, maxY), as the index keeps it.
void RoundOutwards(const Box& box, float out[4]);

class SpatialIndex {
 public:
  SpatialIndex();
  ~SpatialIndex();
  SpatialIndex(const SpatialIndex&) = delete;
  SpatialIndex& operator=(const SpatialIndex&) = delete;

  // The entities of the block record `record` (of the database that holds this index),
  // not erased, whose extents box (getGeomExtents; an entity without extents or with an
  // empty box is never found) passes test against area, in the record's drawing order.
  // Empty for a record that is not a block record of the database.
  std::vector<AcDbObjectId> Select(AcDbObjectId record, const Box& area, BoxTest test);

  // Notes from the database library. Changed: the object may change (it is opened for
  // write, appended, or its state is swapped by undo or redo). ListChanged: the record's
  // entity list changes other than by appending at its end. HandlesChanged: an object
  // got another handle.
  void Changed(AcDbStub* stub);
  void ListChanged(AcDbStub* record);
  void HandlesChanged();

  // The bytes the index holds (its tables' capacity), for the benchmarks' figures.
  std::size_t MemoryBytes() const;

 private:
  class Space;
  std::vector<std::unique_ptr<Space>> m_spaces;
};

}  // namespace cad::db
