// INSERT: a reference to a block.
#include "cad/dxf/Entities.h"
#include "cad/sdk/AcDbBlockReference.h"

namespace cad::dxf {

namespace {

// Null when the reference names no block the drawing has.
AcDbEntity* ReadReference(const GroupSource& source) {
  // The block is settled before anything is allocated, so both early returns leave no entity
  // behind.
  std::optional<std::size_t> name = source.fields.Find(2);
  if (!name) return nullptr;
  AcDbObjectId block = source.names.Block(source.values.Text(*name));
  if (block.isNull()) return nullptr;
  auto* reference = new AcDbBlockReference();
  reference->setBlockTableRecord(block);
  Point position, normal;
  normal.z = 1;
  // A factor whose group is absent keeps the value AcGeScale3d starts with.
  AcGeScale3d scale;
  ValueReader& values = source.values;
  for (std::size_t i : source.fields.Groups()) {
    int code = source.image.Code(i);
    // Both calls see each group and are told the first code of their point, 10 or 210, since the
    // coordinates arrive one group at a time.
    ReadPoint(position, code, 10, i, values);
    ReadPoint(normal, code, 210, i, values);
    switch (code) {
      case 41:
        scale.sx = values.Real(i);
        break;
      case 42:
        scale.sy = values.Real(i);
        break;
      case 43:
        scale.sz = values.Real(i);
        break;
      case 50:
        // The file has degrees and the reference radians: 90 becomes about 1.5708.
        reference->setRotation(values.Real(i) * kDegree);
        break;
      default:
        break;
    }
  }
  reference->setPosition(position.ToPoint());
  reference->setScaleFactors(scale);
  reference->setNormal(normal.ToVector());
  ReadCommon(reference, source);
  return reference;
}

void SpellReference(const AcDbEntity* entity, const Changes& c, const Speller& s,
                    std::vector<GroupOut>& out) {
  const AcDbBlockReference* reference = AcDbBlockReference::cast(entity);
  // The file refers to a block by name, so the id is turned back into the record's name, encoded
  // by the speller.
  if (c.Spell(AcDbBlockReference::kBlockChanged, true))
    out.push_back({2, 2, s.Text(RecordName(reference->blockTableRecord())), false});
  if (c.Spell(AcDbBlockReference::kPositionChanged, true))
    SpellPoint(out, 2, 10, reference->position());
  // Scale, rotation and normal share one change flag; needed tells whether a value differs from
  // what an absent group means. With factors 1, 1 and 2, just the third passes true.
  auto shape = [&](bool needed) { return c.Spell(AcDbBlockReference::kShapeChanged, needed); };
  const AcGeScale3d scale = reference->scaleFactors();
  if (shape(scale.sx != 1)) SpellReal(out, 2, 41, scale.sx, 1);
  if (shape(scale.sy != 1)) SpellReal(out, 2, 42, scale.sy, 1);
  if (shape(scale.sz != 1)) SpellReal(out, 2, 43, scale.sz, 1);
  // The last argument is the unit, which brings the radians back to the degrees ReadReference
  // expects.
  if (shape(reference->rotation() != 0)) SpellReal(out, 2, 50, reference->rotation(), 0, kDegree);
  SpellNormal(out, c, AcDbBlockReference::kShapeChanged, reference->normal());
}

}  // namespace

extern const EntityKind kReferenceKind = {"INSERT",
                                          &AcDbBlockReference::desc,
                                          "AcDbBlockReference",
                                          nullptr,
                                          &ReadReference,
                                          &SpellReference,
                                          nullptr};

}  // namespace cad::dxf
