// What the prompt being asked wants from a pointing device, for a front end that shows
// the drawing (the desktop window): the point, selection, corner and drag prompts say so
// for as long as they ask, and the interactive selection shows what it holds so far. The
// input itself still comes as lines through the console; nothing here changes a prompt.
#pragma once

#include <vector>

#include "cad/sdk/AcDbObject.h"
#include "cad/sdk/AcGe.h"

namespace cad::editor {

enum class PointerWanted {
  kNone,     // no prompt that takes a point (a command name, a number, a text)
  kPoint,    // a point
  kObjects,  // Select objects: a pick, or the first corner of a box
  kCorner,   // the opposite corner of a box from `from`
  kDrag,     // a jig: "~x,y" moves the preview, a point places it
};

struct PointerRequest {
  PointerWanted wanted = PointerWanted::kNone;
  AcGePoint3d from;  // kCorner: the first corner
};

// The request of the innermost prompt asking now.
PointerRequest CurrentPointerRequest();

// Sets the request for the life of this object; the one before comes back after it.
class ScopedPointerRequest {
 public:
  explicit ScopedPointerRequest(PointerWanted wanted, const AcGePoint3d& from = AcGePoint3d());
  ~ScopedPointerRequest();
  ScopedPointerRequest(const ScopedPointerRequest&) = delete;
  ScopedPointerRequest& operator=(const ScopedPointerRequest&) = delete;

 private:
  PointerRequest m_previous;
};

// The entities the interactive selection running now holds (empty when none runs).
const std::vector<AcDbObjectId>& ActiveSelection();

// Shows ids as the active selection for the life of this object (the selection loop).
class ScopedActiveSelection {
 public:
  explicit ScopedActiveSelection(const std::vector<AcDbObjectId>& ids);
  ~ScopedActiveSelection();
  ScopedActiveSelection(const ScopedActiveSelection&) = delete;
  ScopedActiveSelection& operator=(const ScopedActiveSelection&) = delete;

 private:
  const std::vector<AcDbObjectId>* m_previous;
};

}  // namespace cad::editor
