// INSERT: a reference to a block.
#include "cad/dxf/Entities.h"
#include "cad/sdk/AcDbBlockReference.h"

namespace cad::dxf {

namespace {

// Null when the reference names no block the drawing has.
AcDbEntity* ReadReference(const GroupSource& source) {
  std::optional<std::size_t> name = source.fields.Find(2);
  if (!name) return nullptr;
  AcDbObjectId block = source.names.Block(source.values.Text(*name));
  if (block.isNull()) return nullptr;
  auto* reference = new AcDbBlockReference();
  reference->setBlockTableRecord(block);
  Point position, normal;
  normal.z = 1;
  AcGeScale3d scale;
  ValueReader& values = source.values;
  for (std::size_t i : source.fields.Groups()) {
    int code = source.image.Code(i);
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

void SpellReference(const AcDbEntity* beforeEntity, const AcDbEntity* afterEntity, const Speller& s,
                    std::vector<GroupOut>& out) {
  const AcDbBlockReference* before = AcDbBlockReference::cast(beforeEntity);
  const AcDbBlockReference* after = AcDbBlockReference::cast(afterEntity);
  const AcDbBlockReference defaults;
  const AcDbBlockReference* base = before != nullptr ? before : &defaults;
  const bool all = before == nullptr;
  if (all || base->blockTableRecord() != after->blockTableRecord()) {
    out.push_back({2, 2, s.Text(RecordName(after->blockTableRecord()))});
  }
  if (all || !SamePoint(base->position(), after->position()))
    SpellPoint(out, 2, 10, after->position());
  const AcGeScale3d a = base->scaleFactors(), b = after->scaleFactors();
  if (a.sx != b.sx) out.push_back({2, 41, FormatReal(b.sx)});
  if (a.sy != b.sy) out.push_back({2, 42, FormatReal(b.sy)});
  if (a.sz != b.sz) out.push_back({2, 43, FormatReal(b.sz)});
  if (base->rotation() != after->rotation())
    out.push_back({2, 50, FormatReal(after->rotation() / kDegree)});
  SpellNormal(out, base->normal(), after->normal());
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
