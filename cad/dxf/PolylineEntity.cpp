// LWPOLYLINE: a lightweight polyline.
#include <algorithm>

#include "cad/dxf/Entities.h"
#include "cad/sdk/AcDbPolyline.h"

namespace cad::dxf {

namespace {

AcDbEntity* ReadPolyline(const GroupSource& source) {
  auto* polyline = new AcDbPolyline();
  Point normal;
  // Without any group 210 to 230 the normal is the Z axis.
  normal.z = 1;
  double constantWidth = -1;
  struct Vertex {
    // The widths start at -1 to mean that no group gave them, since 0 is a valid width.
    double x = 0, y = 0, bulge = 0, start = -1, end = -1;
  };
  std::vector<Vertex> vertices;
  ValueReader& values = source.values;
  for (std::size_t i : source.fields.Groups()) {
    int code = source.image.Code(i);
    ReadPoint(normal, code, 210, i, values);
    switch (code) {
      case 10:
        // Group 10 starts a new vertex, and the 20, 40, 41 and 42 that follow fill in that latest
        // one. Any of them coming before the first 10 is ignored.
        vertices.push_back(Vertex{values.Real(i)});
        break;
      case 20:
        if (!vertices.empty()) vertices.back().y = values.Real(i);
        break;
      case 40:
        if (!vertices.empty()) vertices.back().start = values.Real(i);
        break;
      case 41:
        if (!vertices.empty()) vertices.back().end = values.Real(i);
        break;
      case 42:
        if (!vertices.empty()) vertices.back().bulge = values.Real(i);
        break;
      case 43:
        constantWidth = values.Real(i);
        break;
      case 90:
        values.Integer(i);
        break;  // the count follows from the vertices
      case 38:
        polyline->setElevation(values.Real(i));
        break;
      case 39:
        polyline->setThickness(values.Real(i));
        break;
      case 70: {
        long long flags = values.Integer(i);
        // Bit 1 closes the polyline and bit 128 turns on linetype generation, so 129 means both.
        polyline->setClosed((flags & 1) != 0);
        polyline->setPlinegen((flags & 128) != 0);
        break;
      }
      default:
        break;
    }
  }
  for (const Vertex& v : vertices) {
    // Vertices are added only now because the constant width has to be known. A vertex's own width
    // wins: with group 43 at 2 and a vertex giving 40 as 0.5 but no 41, it starts 0.5 wide and
    // ends 2 wide. With neither given, the -1 is raised to 0.
    double start = v.start >= 0 ? v.start : std::max(constantWidth, 0.0);
    double end = v.end >= 0 ? v.end : std::max(constantWidth, 0.0);
    polyline->addVertexAt(polyline->numVerts(), AcGePoint2d(v.x, v.y), v.bulge, start, end);
  }
  polyline->setNormal(normal.ToVector());
  ReadCommon(polyline, source);
  return polyline;
}

// The polyline's own groups are all spelled when any of them changed (see isOwnGroup).
void SpellPolyline(const AcDbEntity* entity, const Changes& c, const Speller&,
                   std::vector<GroupOut>& out) {
  const AcDbPolyline* p = AcDbPolyline::cast(entity);
  if (!c.Spell(AcDbPolyline::kShapeChanged, true)) return;
  out.push_back({2, 90, FormatInteger(p->numVerts()), false});
  out.push_back(
      {2, 70, FormatInteger((p->isClosed() ? 1 : 0) | (p->hasPlinegen() ? 128 : 0)), false});
  double width = 0;
  // One shared width is written once as group 43, and the vertices below then leave out 40 and 41.
  const bool constant = p->getConstantWidth(width) == Acad::eOk;
  if (constant) out.push_back({2, 43, FormatReal(width), false});
  if (p->elevation() != 0) out.push_back({2, 38, FormatReal(p->elevation()), false});
  if (p->thickness() != 0) out.push_back({2, 39, FormatReal(p->thickness()), false});
  for (unsigned i = 0; i < p->numVerts(); ++i) {
    AcGePoint2d point;
    double bulge = 0, start = 0, end = 0;
    p->getPointAt(i, point);
    p->getBulgeAt(i, bulge);
    p->getWidthsAt(i, start, end);
    // The X coordinate leads because ReadPolyline takes each 10 as the start of a vertex; bulge
    // and widths must come after it.
    out.push_back({2, 10, FormatReal(point.x), false});
    out.push_back({2, 20, FormatReal(point.y), false});
    if (!constant) {
      out.push_back({2, 40, FormatReal(start), false});
      out.push_back({2, 41, FormatReal(end), false});
    }
    if (bulge != 0) out.push_back({2, 42, FormatReal(bulge), false});
  }
  // Passes all changes instead of c, as the normal is respelled along with the rest whichever part
  // changed.
  SpellNormal(out, Changes::All(), 0, p->normal());
}

// Covers every code SpellPolyline writes, the normal's three included, and 91, which is neither
// read nor written here. A code added to SpellPolyline belongs in this list too.
bool IsPolylineGroup(int code) {
  switch (code) {
    case 90:
    case 70:
    case 43:
    case 38:
    case 39:
    case 10:
    case 20:
    case 40:
    case 41:
    case 42:
    case 91:
    case 210:
    case 220:
    case 230:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern const EntityKind kPolylineKind = {"LWPOLYLINE",    &AcDbPolyline::desc, "AcDbPolyline",
                                         nullptr,         &ReadPolyline,       &SpellPolyline,
                                         &IsPolylineGroup};

}  // namespace cad::dxf
