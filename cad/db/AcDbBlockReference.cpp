/*
 * Implements the block reference: its setters, the transformation from block to drawing
 * coordinates, its extents and its drawing. Extents and drawing both walk the referenced block's
 * contents recursively and take them through blockTransform. BlockMeasure keeps one box per block,
 * while TransformedDraw wraps the caller's draw target once per level of nesting, so a deeply
 * nested point passes through one matrix after another on its way out. Both walks keep a set of
 * the blocks they are inside, which stops a block that contains itself from recursing without end.
 */
#include "cad/sdk/AcDbBlockReference.h"

#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/db/Extrusion.h"
#include "cad/db/Stub.h"
#include "cad/sdk/AcDbSymbolTable.h"

namespace {

// Drawing a reference stops after this many entities, however its blocks nest.
constexpr std::size_t kMaxDrawn = 1000000;

// One measurement of a reference: each block's contents are measured once, however often
// and however deep it is used, and a block met again inside itself counts as empty there.
class BlockMeasure {
 public:
  // The box of the block's contents in block coordinates; empty when nothing has one.
  const AcDbExtents& Contents(AcDbObjectId blockId) {
    // Static because a reference to it is returned.
    static const AcDbExtents kEmpty;
    if (const auto done = m_done.find(blockId); done != m_done.end()) return done->second;
    // The insert fails when this block is already being measured further up the recursion.
    if (!m_path.insert(blockId).second) return kEmpty;
    AcDbExtents contents;
    const auto* block = cad::db::PeekAs<AcDbBlockTableRecord>(blockId);
    if (block != nullptr && !blockId.isErased()) {
      for (const AcDbObjectId id : block->entityIds()) {
        const auto* entity = id.isErased() ? nullptr : cad::db::PeekAs<AcDbEntity>(id);
        AcDbExtents part;
        if (entity != nullptr && Of(entity, part)) contents.addExt(part);
      }
    }
    m_path.erase(blockId);
    // An unordered_map does not move its elements when it grows, so the returned reference stays
    // valid while more blocks are measured.
    return m_done.emplace(blockId, contents).first->second;
  }

  // Gives one entity's box, or false when it has none. References go through Contents instead of
  // getGeomExtents, which would start a new BlockMeasure and lose both the kept boxes and the
  // path.
  bool Of(const AcDbEntity* entity, AcDbExtents& extents) {
    if (const auto* ref = AcDbBlockReference::cast(entity)) {
      const AcDbExtents& contents = Contents(ref->blockTableRecord());
      if (contents.isEmpty()) {
        // A reference whose block has nothing to measure still gets a box, the single point of its
        // position.
        extents = AcDbExtents(ref->position(), ref->position());
      } else {
        extents = contents;
        extents.transformBy(ref->blockTransform());
      }
      return true;
    }
    return entity->getGeomExtents(extents) == Acad::eOk;
  }

 private:
  std::unordered_map<AcDbObjectId, AcDbExtents> m_done;
  std::unordered_set<AcDbObjectId> m_path;
};

// What one drawing of a reference shares across its nested references.
struct DrawState {
  // Blocks being drawn, from the top reference down to the current one.
  std::unordered_set<AcDbObjectId> path;
  // Counts across all levels of nesting, not per reference.
  std::size_t drawn = 0;
};

// Draws into another geometry through a transformation (block to world coordinates).
class TransformedDraw : public AcGiWorldDraw, public AcGiWorldGeometry {
 public:
  TransformedDraw(AcGiWorldDraw& outer, const AcGeMatrix3d& m, DrawState& state)
      : m_outer(outer), m_matrix(m), m_state(state) {}

  // The object is its own geometry; the cast is needed because a const method must hand out a
  // mutable reference.
  AcGiWorldGeometry& geometry() const override { return const_cast<TransformedDraw&>(*this); }
  Adesk::Boolean regenAbort() const override { return m_outer.regenAbort(); }

  Adesk::Boolean polyline(Adesk::UInt32 nbPoints, const AcGePoint3d* pVertexList,
                          const AcGeVector3d* pNormal) override {
    std::vector<AcGePoint3d> points(pVertexList, pVertexList + nbPoints);
    for (AcGePoint3d& p : points) p = m_matrix * p;
    AcGeVector3d normal;
    if (pNormal != nullptr) normal = m_matrix.transformVector(*pNormal).normal();
    return m_outer.geometry().polyline(nbPoints, points.data(),
                                       pNormal != nullptr ? &normal : nullptr);
  }

  Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                             const AcGeVector3d& startVector, double sweepAngle) override {
    // A unit start vector shows by its new length how much the radius grows: with a uniform scale
    // of 3 it becomes 3 long, and radius 2 is passed on as 6.
    const AcGeVector3d start = m_matrix.transformVector(startVector.normal());
    return m_outer.geometry().circularArc(m_matrix * center, radius * start.length(),
                                          m_matrix.transformVector(normal).normal(), start,
                                          sweepAngle);
  }

  Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal,
                      const AcGeVector3d& direction, double height, double width, double oblique,
                      const ACHAR* pMsg) override {
    // The height follows the text's up direction. For horizontal text under a Y scale of 2, up
    // becomes (0, 2, 0) and height 2.5 is passed on as 5.
    const AcGeVector3d up = m_matrix.transformVector(normal.crossProduct(direction).normal());
    return m_outer.geometry().text(m_matrix * position, m_matrix.transformVector(normal).normal(),
                                   m_matrix.transformVector(direction), height * up.length(), width,
                                   oblique, pMsg);
  }

  // Passes this object and not the outer one, so that what the drawable draws goes through the
  // matrix too.
  Adesk::Boolean draw(AcGiDrawable* pDrawable) override {
    return pDrawable != nullptr ? pDrawable->worldDraw(this) : Adesk::kTrue;
  }

  // Lets worldDraw of a nested reference find the state of the drawing it belongs to.
  DrawState& state() const { return m_state; }

 private:
  AcGiWorldDraw& m_outer;
  AcGeMatrix3d m_matrix;
  DrawState& m_state;
};

}  // namespace

CAD_DB_DEFINE_CLASS(AcDbBlockReference, AcDbEntity, L"INSERT")
CAD_DB_DEFINE_COPY(AcDbBlockReference)

AcDbBlockReference::AcDbBlockReference() = default;
AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
    : m_block(blockTableRecord), m_position(position) {}
AcDbBlockReference::~AcDbBlockReference() = default;

// Before the reference is in a database, a block of any database is accepted; afterwards only one
// of its own.
Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId block) {
  if (block.isNull() || block.objectClass() != AcDbBlockTableRecord::desc())
    return Acad::eInvalidInput;
  if (database() != nullptr && block.database() != database()) return Acad::eWrongDatabase;
  CAD_DB_CHECK_WRITE();
  // Called while the old value is still in place, and only when the value differs, as in the other
  // setters.
  if (m_block != block) noteChanged(kBlockChanged);
  m_block = block;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& p) {
  CAD_DB_CHECK_WRITE();
  if (!(m_position == p)) noteChanged(kPositionChanged);
  m_position = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setRotation(double rotation) {
  if (!std::isfinite(rotation)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_rotation != rotation) noteChanged(kShapeChanged);
  m_rotation = rotation;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& scale) {
  const double factors[3] = {scale.sx, scale.sy, scale.sz};
  for (const double f : factors) {
    // A zero factor would flatten the block and leave its transformation without an inverse.
    // Negative factors pass and mirror it.
    if (f == 0.0 || !std::isfinite(f)) return Acad::eInvalidInput;
  }
  CAD_DB_CHECK_WRITE();
  if (!(m_scale == scale)) noteChanged(kShapeChanged);
  m_scale = scale;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setNormal(const AcGeVector3d& normal) {
  if (!cad::db::IsUsableNormal(normal)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  // Compared after normalizing, so setting (0, 0, 5) over (0, 0, 1) notes no change.
  if (!(m_normal == normal.normal())) noteChanged(kShapeChanged);
  m_normal = normal.normal();
  return Acad::eOk;
}

// Applied from right to left: the block's origin moves to zero, then come scale, rotation and
// position. With origin (1, 0, 0), scale 2, no rotation and position (10, 0, 0), block point (3,
// 0, 0) becomes (2, 0, 0), (4, 0, 0) and finally (14, 0, 0).
AcGeMatrix3d AcDbBlockReference::blockTransform() const {
  AcGePoint3d origin;
  if (const auto* block = cad::db::PeekAs<AcDbBlockTableRecord>(m_block)) origin = block->origin();
  return AcGeMatrix3d::translation(m_position.asVector()) *
         AcGeMatrix3d::rotation(m_rotation, m_normal) * AcGeMatrix3d::scaling(m_scale) *
         AcGeMatrix3d::translation(-origin.asVector());
}

Acad::ErrorStatus AcDbBlockReference::getGeomExtents(AcDbExtents& extents) const {
  // Made anew for each call, so kept boxes cannot outlive a change to a block. Of returns true for
  // any reference, hence the constant eOk.
  BlockMeasure measure;
  measure.Of(this, extents);
  return Acad::eOk;
}

Adesk::Boolean AcDbBlockReference::worldDraw(AcGiWorldDraw* mode) {
  if (mode == nullptr) return Adesk::kTrue;
  // A TransformedDraw as target means this reference is nested in another, whose state it then
  // shares; otherwise it starts its own.
  const auto* outer = dynamic_cast<const TransformedDraw*>(mode);
  DrawState top;
  DrawState& state = outer != nullptr ? outer->state() : top;
  const auto* block = cad::db::PeekAs<AcDbBlockTableRecord>(m_block);
  // The insert must stay the last test: a return after it succeeded would leave the block in the
  // path.
  if (block == nullptr || m_block.isErased() || !state.path.insert(m_block).second)
    return Adesk::kTrue;
  TransformedDraw draw(*mode, blockTransform(), state);
  for (const AcDbObjectId id : block->entityIds()) {
    // Each level tests the shared count, so once the limit is reached all the enclosing loops stop
    // as well.
    if (state.drawn >= kMaxDrawn || mode->regenAbort()) break;
    if (id.isErased()) continue;
    if (auto* entity = cad::db::PeekAs<AcDbEntity>(id)) {
      ++state.drawn;
      entity->worldDraw(&draw);
    }
  }
  // Taken out again so that a neighbouring reference can draw the same block.
  state.path.erase(m_block);
  return Adesk::kTrue;
}
