// Block references (inserts). Implemented in cad/db (library cad_db).
#pragma once

#include "cad/sdk/AcDbEntity.h"

// A placed copy of a block definition: its contents are moved by -origin of the block,
// scaled, turned by rotation() about the normal and moved to position().
//
// Extents: the box of the block's contents transformed so; the insertion point alone when
// the block has no entity with extents (or cannot be read: erased, not a block record).
// Nested references count; each block is measured once per call however often it is used,
// and a block that contains itself (directly or through others) counts as empty where it
// recurs.
class AcDbBlockReference : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbBlockReference)
  // Host internals: the undo copy (AcDbObject::hostCopy), and the reference's own bits of
  // AcDbEntity::hostChangedProperties.
  AcDbObject* hostCopy() const override;
  enum : Adesk::UInt8 {
    kBlockChanged = 8,
    kPositionChanged = 16,
    kShapeChanged = 32,  // scale factors, rotation, normal
  };
  AcDbBlockReference();
  AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);
  ~AcDbBlockReference() override;

  AcDbObjectId blockTableRecord() const { return m_block; }
  Acad::ErrorStatus setBlockTableRecord(AcDbObjectId block);
  AcGePoint3d position() const { return m_position; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p);
  double rotation() const { return m_rotation; }
  Acad::ErrorStatus setRotation(double rotation);
  AcGeScale3d scaleFactors() const { return m_scale; }
  // A zero factor is eInvalidInput.
  Acad::ErrorStatus setScaleFactors(const AcGeScale3d& scale);
  AcGeVector3d normal() const { return m_normal; }
  // A zero vector is eInvalidInput.
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);

  // The transformation from block coordinates to world coordinates (the block's origin
  // is read from its record; the origin when it cannot be opened).
  AcGeMatrix3d blockTransform() const;

  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  // Draws the block's entities transformed, nested references too; a block is not drawn
  // again inside itself, and one call draws at most 10^6 entities.
  Adesk::Boolean worldDraw(AcGiWorldDraw* mode) override;

 private:
  AcDbObjectId m_block;
  AcGePoint3d m_position;
  AcGeScale3d m_scale;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  double m_rotation = 0.0;

 protected:
  AcDbBlockReference(const AcDbBlockReference& other) = default;
};
