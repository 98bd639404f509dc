// Entities of every type the database does not model (circles, arcs, dimensions, multiline
// texts, hatches ...), kept whole for the file layer. Implemented in cad/db (cad_db).
#pragma once

#include <string>

#include "cad/sdk/AcDbEntity.h"

// An entity the database knows only by its DXF type name and common properties; the file
// layer keeps everything else in its record (fileRecord()) and writes it back unchanged.
// Its isA() is AcDbOpaqueEntity, whatever its type name, so no class test of a modelled
// class accepts it. Extents: the box the file layer gives it (setExtents), else none.
class AcDbOpaqueEntity : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbOpaqueEntity)
  // Host internals: the undo copy (AcDbObject::hostCopy).
  AcDbObject* hostCopy() const override;
  explicit AcDbOpaqueEntity(const ACHAR* typeName = L"");
  ~AcDbOpaqueEntity() override;

  // The DXF entity type ("CIRCLE", "MTEXT" ...).
  const ACHAR* typeName() const { return m_typeName.c_str(); }
  Acad::ErrorStatus setTypeName(const ACHAR* typeName);

  Acad::ErrorStatus setExtents(const AcDbExtents& extents);
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  std::wstring m_typeName;
  AcDbExtents m_extents;

 protected:
  AcDbOpaqueEntity(const AcDbOpaqueEntity& other) = default;
};
