// Adding an entity to a drawing in a test, for the fixtures of every test program that
// works on a database.
#pragma once

#include <gtest/gtest.h>

#include "cad/sdk/AcDb.h"

// Appends the entity to the block record `block` (a space or a block definition) and
// closes both; a step that fails fails the test.
inline AcDbObjectId AppendEntity(AcDbObjectId block, AcDbEntity* entity) {
  AcDbBlockTableRecord* record = nullptr;
  EXPECT_EQ(acdbOpenObject(record, block, AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  EXPECT_EQ(record->appendAcDbEntity(id, entity), Acad::eOk);
  entity->close();
  record->close();
  return id;
}
