// LINE: a line segment.
#include "cad/dxf/Entities.h"
#include "cad/sdk/AcDbLine.h"

namespace cad::dxf {

namespace {

AcDbEntity* ReadLine(const GroupSource& source) {
  auto* line = new AcDbLine();
  Point start, end, normal;
  ReadGroups(source, start, end, normal, [&](int code, std::size_t i) {
    if (code == 39) line->setThickness(source.values.Real(i));
  });
  line->setStartPoint(start.ToPoint());
  line->setEndPoint(end.ToPoint());
  line->setNormal(normal.ToVector());
  ReadCommon(line, source);
  return line;
}

void SpellLine(const AcDbEntity* beforeEntity, const AcDbEntity* afterEntity, const Speller&,
               std::vector<GroupOut>& out) {
  const AcDbLine* before = AcDbLine::cast(beforeEntity);
  const AcDbLine* after = AcDbLine::cast(afterEntity);
  const AcDbLine defaults;
  const AcDbLine* base = before != nullptr ? before : &defaults;
  const bool all = before == nullptr;
  if (base->thickness() != after->thickness())
    out.push_back({2, 39, FormatReal(after->thickness())});
  if (all || !SamePoint(base->startPoint(), after->startPoint()))
    SpellPoint(out, 2, 10, after->startPoint());
  if (all || !SamePoint(base->endPoint(), after->endPoint()))
    SpellPoint(out, 2, 11, after->endPoint());
  SpellNormal(out, base->normal(), after->normal());
}

}  // namespace

extern const EntityKind kLineKind = {"LINE",    &AcDbLine::desc, "AcDbLine", nullptr,
                                     &ReadLine, &SpellLine,      nullptr};

}  // namespace cad::dxf
