// LINE: a line segment.
#include "cad/dxf/Entities.h"
#include "cad/sdk/AcDbLine.h"

namespace cad::dxf {

namespace {

AcDbEntity* ReadLine(const GroupSource& source) {
  auto* line = new AcDbLine();
  Point start, end, normal;
  // The coordinates come as separate groups, so the three points are gathered here and handed to
  // the line once all groups are read.
  ReadGroups(source, start, end, normal, [&](int code, std::size_t i) {
    if (code == 39) line->setThickness(source.values.Real(i));
  });
  line->setStartPoint(start.ToPoint());
  line->setEndPoint(end.ToPoint());
  line->setNormal(normal.ToVector());
  ReadCommon(line, source);
  return line;
}

void SpellLine(const AcDbEntity* entity, const Changes& c, const Speller&,
               std::vector<GroupOut>& out) {
  const AcDbLine* line = AcDbLine::cast(entity);
  // An absent group 39 means thickness 0, so only another value needs spelling; the end points
  // have no such default and pass true.
  if (c.Spell(AcDbLine::kShapeChanged, line->thickness() != 0))
    SpellReal(out, 2, 39, line->thickness(), 0);
  if (c.Spell(AcDbLine::kStartChanged, true)) SpellPoint(out, 2, 10, line->startPoint());
  if (c.Spell(AcDbLine::kEndChanged, true)) SpellPoint(out, 2, 11, line->endPoint());
  SpellNormal(out, c, AcDbLine::kShapeChanged, line->normal());
}

}  // namespace

// A const at namespace scope has internal linkage by default; extern makes this one visible to
// other sources.
extern const EntityKind kLineKind = {"LINE",    &AcDbLine::desc, "AcDbLine", nullptr,
                                     &ReadLine, &SpellLine,      nullptr};

}  // namespace cad::dxf
