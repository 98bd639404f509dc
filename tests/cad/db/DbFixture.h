// A fresh default drawing, the working database while a test runs, with helpers that add
// entities to model space and leave nothing open.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "cad/sdk/AcDb.h"
#include "tests/support/AppendEntity.h"

class DbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(m_db.get());
  }
  void TearDown() override {
    EXPECT_EQ(m_db->openObjectCount(), 0u) << "a test left an object open";
    m_db.reset();
  }

  // Appends the entity to the block record (model space by default) and closes it.
  AcDbObjectId Add(AcDbEntity* entity, AcDbObjectId block = AcDbObjectId::kNull) {
    return AppendEntity(block.isNull() ? m_db->modelSpaceId() : block, entity);
  }

  AcDbObjectId AddLayer(const ACHAR* name, bool locked = false) {
    AcDbLayerTable* table = nullptr;
    EXPECT_EQ(m_db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    rec->setIsLocked(locked);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, rec), Acad::eOk);
    rec->close();
    table->close();
    return id;
  }

  AcDbObjectId AddBlock(const ACHAR* name, const AcGePoint3d& origin = AcGePoint3d::kOrigin) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(m_db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(name);
    rec->setOrigin(origin);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, rec), Acad::eOk);
    rec->close();
    table->close();
    return id;
  }

  std::unique_ptr<AcDbDatabase> m_db;
};
