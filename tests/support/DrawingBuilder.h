// Building small drawings in tests: entities appended to the current drawing's spaces,
// shared by the fixtures that run the drawing routines in the test process and those that
// run the loaded module.
#pragma once

#include <vector>

#include "cad/sdk/Arx.h"

class DrawingBuilder {
 public:
  // The drawing the entities go into.
  virtual AcDbDatabase* Db() const = 0;

  // Appends to model space (or paper space) and closes the entity.
  AcDbObjectId Append(AcDbEntity* entity, bool paper = false);
  AcDbObjectId AddText(const AcGePoint3d& position, const wchar_t* text);
  // A text of that justification, placed by `alignment` (and by `position` for the
  // aligned and fit modes and for left on the baseline).
  AcDbObjectId AddJustifiedText(AcDb::TextHorzMode horizontal, AcDb::TextVertMode vertical,
                                const AcGePoint3d& position, const AcGePoint3d& alignment);
  AcDbObjectId AddLine(const AcGePoint3d& start, const AcGePoint3d& end);
  // A closed polyline through the points, each vertex with that bulge and widths.
  AcDbObjectId AddPolyline(const std::vector<AcGePoint2d>& points,
                           const std::vector<double>& bulges, bool closed, double startWidth = 0.0,
                           double endWidth = 0.0);
  // A donut as the host's DONUT draws it: two half circles from the top, width w.
  AcDbObjectId AddDot(const AcGePoint2d& centre, double radius, double width);
  AcDbObjectId AddBlockReference(const AcGePoint3d& position);
  AcDbObjectId AddOpaque(const wchar_t* typeName, const AcDbExtents& extents);
  void Erase(AcDbObjectId id);
  // Moves the entity to a new layer, locked.
  void PutOnLockedLayer(AcDbObjectId id);
  // A new layer of that name, unlocked.
  AcDbObjectId AddLayer(const wchar_t* name);

 protected:
  DrawingBuilder() = default;
  ~DrawingBuilder() = default;

 private:
  int m_names = 0;
};
