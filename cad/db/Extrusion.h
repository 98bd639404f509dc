// The extrusion direction shared by the entities that have one. Internal to cad/db.
#pragma once

#include <cmath>
#include <memory>

#include "cad/sdk/AcGe.h"

namespace cad::db {

// Whether `normal` can be an extrusion direction: of finite, non-zero length.
inline bool IsUsableNormal(const AcGeVector3d& normal) {
  return !normal.isZeroLength() && std::isfinite(normal.length());
}

// Stores the unit form of a usable normal in `slot`. The z axis, which nearly every
// entity has, is kept as null so that it costs no allocation.
inline void StoreNormal(std::unique_ptr<AcGeVector3d>& slot, const AcGeVector3d& normal) {
  const AcGeVector3d unit = normal.normal();
  if (unit == AcGeVector3d::kZAxis) {
    slot.reset();
  } else {
    slot = std::make_unique<AcGeVector3d>(unit);
  }
}

}  // namespace cad::db
