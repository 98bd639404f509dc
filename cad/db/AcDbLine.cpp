/*
 * Stores a line segment by its two end points, with a thickness and a separately allocated normal
 * that may be absent. Copying a line duplicates that normal, so the two lines never share it.
 * Setters check write access and note a change only when the value differs; drawing and extents
 * read the end points directly.
 */
#include "cad/sdk/AcDbLine.h"

#include <cmath>

#include "cad/db/Extrusion.h"
#include "cad/db/Stub.h"

CAD_DB_DEFINE_CLASS(AcDbLine, AcDbCurve, L"LINE")
CAD_DB_DEFINE_COPY(AcDbLine)

AcDbLine::AcDbLine(const AcDbLine& other)
    : AcDbCurve(other),
      m_start(other.m_start),
      m_end(other.m_end),
      m_normal(other.m_normal ? std::make_unique<AcGeVector3d>(*other.m_normal) : nullptr),
      m_thickness(other.m_thickness) {}

AcDbLine::AcDbLine() = default;
AcDbLine::AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : m_start(start), m_end(end) {}
AcDbLine::~AcDbLine() = default;

Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& p) {
  CAD_DB_CHECK_WRITE();
  if (!(m_start == p)) noteChanged(kStartChanged);
  m_start = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& p) {
  CAD_DB_CHECK_WRITE();
  if (!(m_end == p)) noteChanged(kEndChanged);
  m_end = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::setThickness(double thickness) {
  if (!std::isfinite(thickness)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_thickness != thickness) noteChanged(kShapeChanged);
  m_thickness = thickness;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::setNormal(const AcGeVector3d& normal) {
  if (!cad::db::IsUsableNormal(normal)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  // The old normal is copied before StoreNormal alters the storage. Comparing what normal()
  // reports before and after means that a call which leaves the reported normal the same notes no
  // change.
  const AcGeVector3d was = this->normal();
  cad::db::StoreNormal(m_normal, normal);
  if (!(this->normal() == was)) noteChanged(kShapeChanged);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGeomExtents(AcDbExtents& extents) const {
  // The caller's box is reset first, so its earlier contents are not merged in.
  extents = AcDbExtents();
  extents.addPoint(m_start);
  extents.addPoint(m_end);
  return Acad::eOk;
}

Adesk::Boolean AcDbLine::worldDraw(AcGiWorldDraw* mode) {
  if (mode == nullptr) return Adesk::kTrue;
  const AcGePoint3d points[2] = {m_start, m_end};
  const AcGeVector3d n = normal();
  mode->geometry().polyline(2, points, &n);
  return Adesk::kTrue;
}
