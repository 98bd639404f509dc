// Lines. Implemented in cad/db (library cad_db).
#pragma once

#include <memory>

#include "cad/sdk/AcDbEntity.h"

// A straight segment between two points. Extents: the box around its two end points.
class AcDbLine : public AcDbCurve {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLine)
  // Host internals: the undo copy (AcDbObject::hostCopy), and the line's own bits of
  // AcDbEntity::hostChangedProperties.
  AcDbObject* hostCopy() const override;
  enum : Adesk::UInt8 {
    kStartChanged = 8,
    kEndChanged = 16,
    kShapeChanged = 32,  // thickness, normal
  };
  AcDbLine();
  AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end);
  ~AcDbLine() override;

  AcGePoint3d startPoint() const { return m_start; }
  Acad::ErrorStatus setStartPoint(const AcGePoint3d& p);
  AcGePoint3d endPoint() const { return m_end; }
  Acad::ErrorStatus setEndPoint(const AcGePoint3d& p);
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double thickness);
  AcGeVector3d normal() const { return m_normal ? *m_normal : AcGeVector3d::kZAxis; }
  // A zero vector is eInvalidInput.
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);

  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  // Draws one two-point polyline.
  Adesk::Boolean worldDraw(AcGiWorldDraw* mode) override;

 private:
  AcGePoint3d m_start;
  AcGePoint3d m_end;
  std::unique_ptr<AcGeVector3d> m_normal;  // null: the z axis, as nearly all have
  double m_thickness = 0.0;

 protected:
  AcDbLine(const AcDbLine& other);
};
