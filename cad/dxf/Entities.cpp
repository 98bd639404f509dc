#include "cad/dxf/Entities.h"

namespace cad::dxf {

namespace {

// The modelled types, in the order KindOf tries their classes.
const EntityKind* const kKinds[] = {&kTextKind, &kLineKind, &kPolylineKind, &kReferenceKind};

// Appends the groups of the properties every entity has in which after differs from
// before; with before null, every one that a CAD program needs or that is not at its default.
void SpellCommon(const AcDbEntity* before, const AcDbEntity* after, const Speller& s,
                 std::vector<GroupOut>& out) {
  if (before == nullptr || before->layerId() != after->layerId())
    out.push_back({1, 8, s.Text(RecordName(after->layerId()))});
  auto differs = [&](auto get, auto fallback) {
    return before != nullptr ? get(before) != get(after) : get(after) != fallback;
  };
  if (differs([](const AcDbEntity* e) { return e->colorIndex(); }, kColorByLayer))
    out.push_back({1, 62, FormatInteger(after->colorIndex())});
  if (differs([](const AcDbEntity* e) { return std::wstring(e->linetype()); },
              std::wstring(L"ByLayer")) &&
      !(before == nullptr && SameName(after->linetype(), L"ByLayer"))) {
    out.push_back({1, 6, s.Text(after->linetype())});
  }
  if (differs([](const AcDbEntity* e) { return e->linetypeScale(); }, 1.0))
    out.push_back({1, 48, FormatReal(after->linetypeScale())});
  if (s.LineWeights() &&
      differs([](const AcDbEntity* e) { return static_cast<int>(e->lineWeight()); }, -1)) {
    out.push_back({1, 370, FormatInteger(after->lineWeight())});
  }
  if (differs([](const AcDbEntity* e) { return static_cast<int>(e->visibility()); }, 0))
    out.push_back({1, 60, FormatInteger(after->visibility())});
}

}  // namespace

const EntityKind* KindOf(const AcDbEntity* entity) {
  for (const EntityKind* kind : kKinds) {
    if (entity->isKindOf(kind->desc())) return kind;
  }
  return nullptr;
}

const EntityKind* KindNamed(std::string_view type) {
  for (const EntityKind* kind : kKinds) {
    if (type == kind->type) return kind;
  }
  return nullptr;
}

AcDbEntity* ReadModelled(std::string_view type, const GroupSource& source) {
  const EntityKind* kind = KindNamed(type);
  return kind != nullptr ? kind->read(source) : nullptr;
}

void ReadCommon(AcDbEntity* entity, const GroupSource& source) {
  const Image& image = source.image;
  ValueReader& values = source.values;
  for (std::size_t i : source.fields.Groups()) {
    switch (image.Code(i)) {
      case 8:
        entity->setLayer(source.names.Layer(image.Value(i), source.codec));
        break;
      case 62: {
        long long color = values.Integer(i);
        if (color >= 0 && color <= 256) entity->setColorIndex(static_cast<Adesk::UInt16>(color));
        break;
      }
      case 6:
        entity->setLinetype(values.Text(i).c_str());
        break;
      case 48: {
        double scale = values.Real(i);
        if (scale > 0) entity->setLinetypeScale(scale);
        break;
      }
      case 370:
        entity->setLineWeight(static_cast<AcDb::LineWeight>(values.Integer(i)));
        break;
      case 60:
        entity->setVisibility(values.Integer(i) != 0 ? AcDb::kInvisible : AcDb::kVisible);
        break;
      default:
        break;
    }
  }
}

void SpellEntity(const AcDbEntity* before, const AcDbEntity* after, const Speller& s,
                 std::vector<GroupOut>& out) {
  SpellCommon(before, after, s, out);
  if (const EntityKind* kind = KindOf(after)) kind->spell(before, after, s, out);
}

void ReadPoint(Point& p, int code, int base, std::size_t i, ValueReader& values) {
  if (code == base)
    p.x = values.Real(i), p.seen = true;
  else if (code == base + 10)
    p.y = values.Real(i), p.seen = true;
  else if (code == base + 20)
    p.z = values.Real(i), p.seen = true;
}

void ReadPoints(Point& first, Point& second, Point& normal, int code, std::size_t i,
                ValueReader& values) {
  if (!MayBeCoordinate(code)) return;
  ReadPoint(first, code, 10, i, values);
  ReadPoint(second, code, 11, i, values);
  ReadPoint(normal, code, 210, i, values);
}

void SpellPoint(std::vector<GroupOut>& out, int segment, int base, const AcGePoint3d& p) {
  out.push_back({segment, base, FormatReal(p.x)});
  out.push_back({segment, base + 10, FormatReal(p.y)});
  out.push_back({segment, base + 20, FormatReal(p.z)});
}

void SpellNormal(std::vector<GroupOut>& out, const AcGeVector3d& before,
                 const AcGeVector3d& after) {
  if (SameVector(before, after)) return;
  out.push_back({2, 210, FormatReal(after.x)});
  out.push_back({2, 220, FormatReal(after.y)});
  out.push_back({2, 230, FormatReal(after.z)});
}

bool SamePoint(const AcGePoint3d& a, const AcGePoint3d& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool SameVector(const AcGeVector3d& a, const AcGeVector3d& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace cad::dxf
