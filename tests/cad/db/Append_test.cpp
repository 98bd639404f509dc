/*
 * Exercises how an entity passes from the caller to a drawing, how it moves between block records,
 * and which of its properties are settled on the way. The tests build entities with new, hand them
 * over through Add or a direct appendAcDbEntity, then reopen them by id to see what the database
 * holds. Refused calls are checked for their status and for leaving lists and counts as they were.
 * What a test opens it must close before it ends, because the fixture's TearDown expects an open
 * count of zero.
 */
#include <string>

#include "tests/cad/db/DbFixture.h"

namespace {

class Append : public DbFixture {};

TEST_F(Append, SuccessHandsTheEntityToTheDatabaseOpenForWrite) {
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, m_db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  // Once the append succeeds the database owns this object, so the test closes it and must not
  // delete it.
  auto* text = new AcDbText(AcGePoint3d(3, 4, 0), L"x");
  AcDbObjectId id;
  ASSERT_EQ(space->appendAcDbEntity(id, text), Acad::eOk);
  // Closing the space first leaves the text as the one open object, which the count of 1 below
  // relies on.
  space->close();
  EXPECT_EQ(text->objectId(), id);
  EXPECT_EQ(text->ownerId(), m_db->modelSpaceId());
  EXPECT_EQ(text->database(), m_db.get());
  EXPECT_TRUE(text->isWriteEnabled());
  EXPECT_EQ(m_db->openObjectCount(), 1u)
      << "the appended entity is open until the caller closes it";
  EXPECT_EQ(std::wstring(text->layer()), L"0") << "an entity without a layer goes on layer 0";
  EXPECT_EQ(text->textStyle(), m_db->textstyle());
  text->close();
  AcDbText* again = nullptr;
  ASSERT_EQ(acdbOpenObject(again, id, AcDb::kForRead), Acad::eOk);
  // The same pointer comes back: an id leads to the one object in memory, not to a copy of it.
  EXPECT_EQ(again, text);
  again->close();
}

// Runs each refusal against model space and compares counts around the call, so a half-done append
// would show.
TEST_F(Append, FailureLeavesTheEntityWithTheCaller) {
  // Serves two rows: as an entity that is already in the database, and as the holder of the handle
  // that the last row tries to take.
  const AcDbObjectId resident = Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
  struct FailCase {
    const char* name;
    AcDb::OpenMode spaceMode;
    // True reuses the resident line; false makes a new line that gets presetHandle.
    bool entityInDatabase;
    AcDbHandle presetHandle;
    Acad::ErrorStatus expected;
  };
  const FailCase cases[] = {
      {"space open for read", AcDb::kForRead, false, AcDbHandle(), Acad::eNotOpenForWrite},
      {"entity already appended", AcDb::kForWrite, true, AcDbHandle(), Acad::eAlreadyInDb},
      {"handle taken", AcDb::kForWrite, false, resident.handle(), Acad::eDuplicateHandle},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing is open at the top of a pass, so the count has to be back at zero at its end.
    const std::size_t before = 0;
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(acdbOpenObject(space, m_db->modelSpaceId(), c.spaceMode), Acad::eOk);
    // The space's own list and the objects of the whole database are counted separately, so an
    // entity entered in one but not in the other is caught.
    const std::size_t count = space->entityIds().size();
    const std::size_t objects = m_db->objectCount();
    AcDbLine* line = nullptr;
    if (c.entityInDatabase) {
      ASSERT_EQ(acdbOpenObject(line, resident, AcDb::kForRead), Acad::eOk);
    } else {
      line = new AcDbLine(AcGePoint3d(), AcGePoint3d(2, 0, 0));
      line->presetHandle(c.presetHandle);
    }
    EXPECT_EQ(space->appendAcDbEntity(line), c.expected);
    EXPECT_EQ(space->entityIds().size(), count);
    EXPECT_EQ(m_db->objectCount(), objects);
    space->close();
    // The resident line belongs to the database and is only closed. A refused new line has no id
    // and no owner but this test, so it would leak if it were not deleted here.
    if (c.entityInDatabase) {
      line->close();
    } else {
      EXPECT_TRUE(line->objectId().isNull()) << "the caller still owns it";
      delete line;
    }
    EXPECT_EQ(m_db->openObjectCount(), before);
  }
  // The null pointer stands outside the table because the loop goes on to use the line after the
  // append.
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, m_db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(space->appendAcDbEntity(nullptr), Acad::eNullEntityPointer);
  space->close();
}

// Erases the middle one of three entities. The block's id list still holds it in its place;
// leaving it out is up to the iterator's skip flag.
TEST_F(Append, KeepsDrawingOrderAndIteratorsSkipErased) {
  const AcDbObjectId a = Add(new AcDbText(AcGePoint3d(), L"a"));
  const AcDbObjectId b = Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
  const AcDbObjectId c = Add(new AcDbText(AcGePoint3d(), L"c"));
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, b, AcDb::kForWrite), Acad::eOk);
  ent->erase();
  ent->close();

  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, m_db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(space->entityIds(), (std::vector<AcDbObjectId>{a, b, c}));
  struct IterCase {
    // Sets both the starting end and the direction of each step: true walks from the first entity,
    // false from the last one back.
    bool atBeginning;
    bool skipDeleted;
    std::vector<AcDbObjectId> expected;
  };
  const IterCase cases[] = {
      {true, true, {a, c}},
      {true, false, {a, b, c}},
      {false, true, {c, a}},
      {false, false, {c, b, a}},
  };
  for (const IterCase& ic : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "forward " << ic.atBeginning << " skip " << ic.skipDeleted);
    AcDbBlockTableRecordIterator* it = nullptr;
    ASSERT_EQ(space->newIterator(it, ic.atBeginning, ic.skipDeleted), Acad::eOk);
    std::vector<AcDbObjectId> seen;
    // step takes the same two flags as newIterator, and they have to agree. With false and true
    // the walk starts at c, passes over the erased b and ends at a.
    for (; !it->done(); it->step(ic.atBeginning, ic.skipDeleted)) {
      AcDbObjectId id;
      ASSERT_EQ(it->getEntityId(id), Acad::eOk);
      seen.push_back(id);
    }
    // newIterator hands the iterator to the caller, so each pass frees its own.
    delete it;
    EXPECT_EQ(seen, ic.expected);
  }
  space->close();
}

// Moves entities with assumeOwnershipOf. Each refused list begins with an id that could move by
// itself, so a block that is not empty after the call would reveal a partial move.
TEST_F(Append, EntitiesMoveIntoABlockWholeOrNotAtAll) {
  const AcDbObjectId a = Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
  const AcDbObjectId b = Add(new AcDbText(AcGePoint3d(), L"b"));
  const AcDbObjectId c = Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(2, 0, 0)));
  const AcDbObjectId block = AddBlock(L"BLK");
  const AcDbObjectId other = AddBlock(L"OTHER");
  // This reference to BLK sits in model space, where it is harmless. Moved into BLK it would make
  // the block contain itself.
  const AcDbObjectId selfRef = Add(new AcDbBlockReference(AcGePoint3d(), block));
  const AcDbObjectId erased = Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(3, 0, 0)));
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, erased, AcDb::kForWrite), Acad::eOk);
  ent->erase();
  ent->close();
  // Lives in OTHER rather than model space, so the successful move below draws from two blocks in
  // one call.
  const AcDbObjectId inOther = Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(4, 0, 0)), other);

  struct Case {
    const char* name;
    std::vector<AcDbObjectId> ids;
    Acad::ErrorStatus expected;
  };
  const Case refused[] = {
      {"a null id", {a, AcDbObjectId::kNull}, Acad::eNullObjectId},
      {"a table record", {a, m_db->clayer()}, Acad::eNotThatKindOfClass},
      {"an erased entity", {a, erased}, Acad::eWasErased},
      {"listed twice", {a, b, a}, Acad::eInvalidInput},
      {"a reference to the block itself", {b, selfRef}, Acad::eSelfReference},
  };
  // One write open serves the refusals and the successful move, so a refusal must also leave the
  // record usable.
  AcDbBlockTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, block, AcDb::kForWrite), Acad::eOk);
  for (const Case& k : refused) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(rec->assumeOwnershipOf(k.ids), k.expected);
    EXPECT_TRUE(rec->entityIds().empty());
  }
  const AcDbHandle handle = b.handle();
  // The order given here differs from the order of creation, and the block must take the order
  // given.
  ASSERT_EQ(rec->assumeOwnershipOf({c, b, inOther}), Acad::eOk);
  EXPECT_EQ(rec->entityIds(), (std::vector<AcDbObjectId>{c, b, inOther}));
  EXPECT_EQ(rec->assumeOwnershipOf({c}), Acad::eInvalidInput) << "already in this block";
  rec->close();
  // A move changes the owner but not the identity: id and handle stay the same.
  EXPECT_EQ(b.handle(), handle);
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, m_db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
  // Model space keeps what was not moved in its old order, the erased line included.
  EXPECT_EQ(ms->entityIds(), (std::vector<AcDbObjectId>{a, selfRef, erased}));
  ms->close();
  ASSERT_EQ(acdbOpenAcDbEntity(ent, b, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(ent->ownerId(), block);
  ent->close();
}

TEST_F(Append, LayerOfAnotherDrawingIsTakenByNameOrFallsBackToLayerZero) {
  AddLayer(L"DIM");
  AcDbDatabase other;
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(other.getLayerTable(table, AcDb::kForWrite), Acad::eOk);
  AcDbObjectId dimOther;
  AcDbObjectId onlyOther;
  auto* dim = new AcDbLayerTableRecord;
  // Written in lower case while this drawing has DIM. The match ignores case, and the entity then
  // reports this drawing's spelling.
  dim->setName(L"dim");
  table->add(dimOther, dim);
  dim->close();
  auto* only = new AcDbLayerTableRecord;
  only->setName(L"ONLY_THERE");
  table->add(onlyOther, only);
  only->close();
  table->close();

  // The two lines are in no database yet, so setLayer accepts ids that belong to the other
  // drawing. After Add, the layer ids must belong to m_db.
  auto* a = new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0));
  ASSERT_EQ(a->setLayer(dimOther), Acad::eOk);
  auto* b = new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0));
  ASSERT_EQ(b->setLayer(onlyOther), Acad::eOk);
  const AcDbObjectId ida = Add(a);
  const AcDbObjectId idb = Add(b);
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, ida, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(std::wstring(ent->layer()), L"DIM");
  EXPECT_EQ(ent->layerId().database(), m_db.get());
  ent->close();
  ASSERT_EQ(acdbOpenAcDbEntity(ent, idb, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(std::wstring(ent->layer()), L"0");
  ent->close();
}

TEST_F(Append, OpaqueEntityKeepsItsTypeRecordAndBox) {
  auto* mtext = new AcDbOpaqueEntity(L"MTEXT");
  mtext->setFileRecord(7);
  mtext->setLayer(AddLayer(L"NOTES"));
  AcDbExtents box;
  EXPECT_EQ(mtext->getGeomExtents(box), Acad::eInvalidExtents)
      << "no box until the file layer gives one";
  mtext->setExtents(AcDbExtents(AcGePoint3d(1, 2, 0), AcGePoint3d(5, 3, 0)));
  const AcDbObjectId id = Add(mtext);
  EXPECT_EQ(id.objectClass(), AcDbOpaqueEntity::desc());
  AcDbText* asText = nullptr;
  // The type name MTEXT is only data. The object's class is AcDbOpaqueEntity, so opening it as
  // AcDbText fails the class test.
  EXPECT_EQ(acdbOpenObject(asText, id, AcDb::kForRead), Acad::eNotThatKindOfClass);
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, id, AcDb::kForRead), Acad::eOk);
  // cast gives a second view of the same open object, so closing ent is enough.
  const auto* opaque = AcDbOpaqueEntity::cast(ent);
  ASSERT_NE(opaque, nullptr);
  EXPECT_EQ(std::wstring(opaque->typeName()), L"MTEXT");
  EXPECT_EQ(opaque->fileRecord(), 7u);
  EXPECT_EQ(std::wstring(opaque->layer()), L"NOTES");
  ASSERT_EQ(opaque->getGeomExtents(box), Acad::eOk);
  EXPECT_EQ(box.minPoint(), AcGePoint3d(1, 2, 0));
  EXPECT_EQ(box.maxPoint(), AcGePoint3d(5, 3, 0));
  ent->close();
}

TEST_F(Append, PropertiesFromAndDatabaseDefaults) {
  const AcDbObjectId dims = AddLayer(L"DIMS");
  AcDbObjectId src;
  {
    auto* t = new AcDbText(AcGePoint3d(), L"s");
    t->setLayer(dims);
    t->setColorIndex(3);
    t->setLinetype(L"DASHED");
    t->setLinetypeScale(2.0);
    t->setLineWeight(static_cast<AcDb::LineWeight>(35));
    src = Add(t);
  }
  // Changed before fresh takes its defaults, so the height of 3.5 shows that the value is read
  // from the drawing and is not a fixed number.
  ASSERT_EQ(m_db->setTextsize(3.5), Acad::eOk);
  // A local that is never appended: it needs no close, and its defaults come from the working
  // database that the fixture has set.
  AcDbText fresh;
  fresh.setDatabaseDefaults();
  EXPECT_EQ(fresh.height(), 3.5);
  EXPECT_EQ(fresh.textStyle(), m_db->textstyle());
  EXPECT_EQ(fresh.layerId(), m_db->clayer());
  // Records the state before the copy, so the color 3 found later must have come from the source.
  EXPECT_EQ(fresh.colorIndex(), kColorByLayer);

  AcDbText* source = nullptr;
  ASSERT_EQ(acdbOpenObject(source, src, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(fresh.setPropertiesFrom(source), Acad::eOk);
  source->close();
  EXPECT_EQ(fresh.layerId(), dims);
  EXPECT_EQ(fresh.colorIndex(), 3);
  EXPECT_EQ(std::wstring(fresh.linetype()), L"DASHED");
  EXPECT_EQ(fresh.linetypeScale(), 2.0);
  EXPECT_EQ(fresh.lineWeight(), 35);
  EXPECT_EQ(fresh.height(), 3.5) << "setPropertiesFrom copies no text property";
}

}  // namespace
