/*
 * Holds an entity known only by a type name and a bounding box, both supplied by the caller
 * through setters that require write access.
 */
#include "cad/sdk/AcDbOpaqueEntity.h"

#include "cad/db/Stub.h"

CAD_DB_DEFINE_CLASS(AcDbOpaqueEntity, AcDbEntity, L"")
CAD_DB_DEFINE_COPY(AcDbOpaqueEntity)

AcDbOpaqueEntity::AcDbOpaqueEntity(const ACHAR* typeName)
    : m_typeName(typeName != nullptr ? typeName : L"") {}
AcDbOpaqueEntity::~AcDbOpaqueEntity() = default;

Acad::ErrorStatus AcDbOpaqueEntity::setTypeName(const ACHAR* typeName) {
  if (typeName == nullptr) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  m_typeName = typeName;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbOpaqueEntity::setExtents(const AcDbExtents& extents) {
  CAD_DB_CHECK_WRITE();
  m_extents = extents;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbOpaqueEntity::getGeomExtents(AcDbExtents& extents) const {
  // Until a box that is not empty has been set, the call fails and leaves the caller's extents
  // untouched.
  if (m_extents.isEmpty()) return Acad::eInvalidExtents;
  extents = m_extents;
  return Acad::eOk;
}
