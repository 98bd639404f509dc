/*
 * Moves entity properties between DXF groups and database objects. For reading, a type name is
 * looked up in one table of kinds and the kind found builds the entity; ReadCommon sets the
 * properties shared by all types. For writing, SpellEntity appends the shared properties, then the
 * kind's own, with Changes deciding which are spelled. The other functions help the per-type
 * readers and spellers.
 */
#include "cad/dxf/Entities.h"

#include <cmath>

namespace cad::dxf {

namespace {

// The modelled types, in the order KindOf tries their classes.
const EntityKind* const kKinds[] = {&kTextKind, &kLineKind, &kPolylineKind, &kReferenceKind};

// Appends the groups of the properties every entity has that changes picks.
void SpellCommon(const AcDbEntity* e, const Changes& changes, const Speller& s,
                 std::vector<GroupOut>& out) {
  if (changes.Spell(AcDbEntity::kLayerChanged, true))
    out.push_back({1, 8, s.Text(RecordName(e->layerId())), false});
  // A noted change back to by-layer is still spelled, but marked defaulted, so an object without
  // the group needs none.
  if (changes.Spell(AcDbEntity::kColorChanged, e->colorIndex() != kColorByLayer))
    SpellInteger(out, 1, 62, e->colorIndex(), kColorByLayer);
  // The properties below share one bit, so a noted change to one puts the others up for spelling
  // too.
  if (!changes.Touches(AcDbEntity::kLookChanged)) return;
  const std::wstring_view linetype = e->linetype();
  if (changes.Spell(AcDbEntity::kLookChanged, !SameName(linetype, L"ByLayer")))
    out.push_back({1, 6, s.Text(std::wstring(linetype)), linetype == L"ByLayer"});
  if (changes.Spell(AcDbEntity::kLookChanged, e->linetypeScale() != 1.0))
    SpellReal(out, 1, 48, e->linetypeScale(), 1.0);
  if (s.LineWeights() &&
      changes.Spell(AcDbEntity::kLookChanged, e->lineWeight() != AcDb::kLnWtByLayer)) {
    SpellInteger(out, 1, 370, e->lineWeight(), AcDb::kLnWtByLayer);
  }
  if (changes.Spell(AcDbEntity::kLookChanged, e->visibility() != AcDb::kVisible))
    SpellInteger(out, 1, 60, e->visibility(), AcDb::kVisible);
}

}  // namespace

const EntityKind* KindOf(const AcDbEntity* entity) {
  // The first match wins, and isKindOf also holds for derived classes: a class derived from
  // another in the table would have to stand before it.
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
        // Tested before the cast to 16 bits, which would turn 65537 into 1. Out of range, the
        // entity keeps its colour.
        if (color >= 0 && color <= 256) entity->setColorIndex(static_cast<Adesk::UInt16>(color));
        break;
      }
      case 6:
        entity->setLinetype(values.Text(i).c_str());
        break;
      case 48: {
        double scale = values.Real(i);
        // Zero, a negative number or NaN fails this test and leaves the scale as it was.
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

void SpellEntity(const AcDbEntity* entity, const EntityKind* kind, const Changes& changes,
                 const Speller& s, std::vector<GroupOut>& out) {
  SpellCommon(entity, changes, s, out);
  if (kind != nullptr) kind->spell(entity, changes, s, out);
}

// For base 10 the codes are 10, 20 and 30. A coordinate without a group keeps its earlier value,
// such as the 1 ReadGroups puts in the normal's z.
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

void SpellReal(std::vector<GroupOut>& out, int segment, int code, double value, double fallback,
               double unit) {
  // Only the text is divided by unit: value 6 with unit 2 is written as 3, while number stays 6.
  // The fallback is compared undivided.
  out.push_back({segment, code, FormatReal(value / unit), value == fallback, value, unit});
}

void SpellInteger(std::vector<GroupOut>& out, int segment, int code, long long value,
                  long long fallback) {
  out.push_back(
      {segment, code, FormatInteger(value), value == fallback, static_cast<double>(value), 1});
}

void SpellPoint(std::vector<GroupOut>& out, int segment, int base, const AcGePoint3d& p,
                bool defaulted) {
  // NaN equals nothing, so as a fallback it keeps a coordinate from being marked defaulted.
  SpellReal(out, segment, base, p.x, defaulted ? p.x : std::nan(""));
  SpellReal(out, segment, base + 10, p.y, defaulted ? p.y : std::nan(""));
  SpellReal(out, segment, base + 20, p.z, defaulted ? p.z : std::nan(""));
}

void SpellNormal(std::vector<GroupOut>& out, const Changes& changes, Adesk::UInt8 bit,
                 const AcGeVector3d& normal) {
  if (!changes.Touches(bit)) return;
  const bool z = SameVector(normal, AcGeVector3d::kZAxis);
  if (!changes.Spell(bit, !z)) return;
  // The three groups stand or fall together: for (0, 1, 0) the x of 0 must not be marked defaulted
  // on its own.
  const double fallback = z ? 0 : std::nan("");
  SpellReal(out, 2, 210, normal.x, fallback);
  SpellReal(out, 2, 220, normal.y, fallback);
  SpellReal(out, 2, 230, normal.z, z ? 1 : std::nan(""));
}

bool SamePoint(const AcGePoint3d& a, const AcGePoint3d& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool SameVector(const AcGeVector3d& a, const AcGeVector3d& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace cad::dxf
