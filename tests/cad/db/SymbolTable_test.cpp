/*
 * Checks how the layer and block tables of a drawing find, add, refuse, rename and erase their
 * records. Each test gets its database from DbFixture and fills it through the fixture's helpers,
 * then opens tables and records by id or name and closes them again. The same rule runs through
 * the tests: a name belongs to one live record of a table, compared without regard to case, and a
 * refused change leaves table and record as they were.
 */
#include <string>

#include "tests/cad/db/DbFixture.h"

namespace {

class SymbolTable : public DbFixture {
 protected:
  // Gives a null id when the name is not found, since the status of getAt is dropped and id starts
  // out null. The open is checked with EXPECT because ASSERT returns without a value and cannot
  // stand in a function that returns one.
  AcDbObjectId FindBlock(const wchar_t* name) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(m_db->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbObjectId id;
    table->getAt(name, id);
    table->close();
    return id;
  }
};

TEST_F(SymbolTable, NamesAreFoundWithoutRegardToCase) {
  const AcDbObjectId dim = AddLayer(L"Dim");
  const wchar_t* names[] = {L"Dim", L"DIM", L"dim", L"dIM"};
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(m_db->getLayerTable(table, AcDb::kForRead), Acad::eOk);
  for (const wchar_t* name : names) {
    AcDbObjectId id;
    EXPECT_EQ(table->getAt(name, id), Acad::eOk);
    EXPECT_EQ(id, dim);
  }
  // A failed lookup must leave the id null, so that callers who test only the id are not misled.
  AcDbObjectId none;
  EXPECT_EQ(table->getAt(L"Dim2", none), Acad::eKeyNotFound);
  EXPECT_TRUE(none.isNull());
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(table->getAt(L"DIM", rec, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(rec->name(), L"Dim") << "the name is kept as given";
  rec->close();
  table->close();
}

TEST_F(SymbolTable, RefusedRecordsStayWithTheCaller) {
  AddLayer(L"DIM");
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. They return the
    // common base so that layers and text styles fit one list.
    AcDbSymbolTableRecord* (*make)();
    Acad::ErrorStatus expected;
  };
  // Each record is wrong in one way only: "dim" clashes with the layer "DIM", the second has no
  // name, and the text style has a valid name but belongs in another table.
  const Case cases[] = {
      {"duplicate name",
       [] {
         auto* r = new AcDbLayerTableRecord;
         r->setName(L"dim");
         return static_cast<AcDbSymbolTableRecord*>(r);
       },
       Acad::eDuplicateKey},
      {"no name", [] { return static_cast<AcDbSymbolTableRecord*>(new AcDbLayerTableRecord); },
       Acad::eInvalidInput},
      {"record of another table",
       [] {
         auto* r = new AcDbTextStyleTableRecord;
         r->setName(L"S");
         return static_cast<AcDbSymbolTableRecord*>(r);
       },
       Acad::eNotThatKindOfClass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(m_db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    const std::size_t count = table->recordIds().size();
    AcDbSymbolTableRecord* rec = c.make();
    // Only a successful add hands the record over. After a refusal it has no id, the table has not
    // grown, and the caller still has to delete it.
    EXPECT_EQ(table->add(rec), c.expected);
    EXPECT_TRUE(rec->objectId().isNull());
    EXPECT_EQ(table->recordIds().size(), count);
    delete rec;
    table->close();
  }
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(m_db->getLayerTable(table, AcDb::kForRead), Acad::eOk);
  // The record itself is acceptable here, so the read-only open of the table is the sole cause for
  // refusal.
  auto* rec = new AcDbLayerTableRecord;
  rec->setName(L"NEW");
  EXPECT_EQ(table->add(rec), Acad::eNotOpenForWrite);
  delete rec;
  table->close();
}

TEST_F(SymbolTable, InvalidNamesAreRefused) {
  const wchar_t* bad[] = {L"",    L"a<b", L"a>b", L"a/b", L"a\\b", L"a\"b", L"a:b", L"a;b",
                          L"a?b", L"a*b", L"a|b", L"a,b", L"a=b",  L"a`b",  L"*X",  L"a\tb"};
  for (const wchar_t* name : bad) {
    SCOPED_TRACE(::testing::Message() << "name #" << (&name - bad));
    // The record is in no table yet, so the characters are checked by setName itself, before the
    // old name is replaced.
    AcDbLayerTableRecord rec;
    EXPECT_EQ(rec.setName(name), Acad::eInvalidInput);
    EXPECT_EQ(rec.name(), L"");
  }
  AcDbBlockTableRecord block;
  EXPECT_EQ(block.setName(L"*U12"), Acad::eOk) << "anonymous block names start with *";
  // Letters outside ASCII, a hyphen, a space and parentheses are all allowed.
  AcDbLayerTableRecord good;
  EXPECT_EQ(good.setName(L"\u94a2\u7b4b-1 (A)"), Acad::eOk);
}

TEST_F(SymbolTable, AnonymousBlocksAndLayoutsFromFilesAreKept) {
  const wchar_t* names[] = {L"*U12", L"*D3", L"*T1", L"*Paper_Space0", L"*X7"};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(::testing::Message() << "block #" << (&name - names));
    // The number after the letter must be kept as given: the block added as *U12 has to be found
    // under *U12, not under a newly numbered name.
    const AcDbObjectId id = AddBlock(name);
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(FindBlock(name), id);
  }
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(m_db->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
  auto* layer = new AcDbLayerTableRecord;
  EXPECT_EQ(layer->setName(L"*U1"), Acad::eInvalidInput) << "only block names may start with *";
  delete layer;
  layers->close();
}

TEST_F(SymbolTable, ErasedRecordIsNotFoundAndItsNameIsFree) {
  const AcDbObjectId old = AddLayer(L"TMP");
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, old, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(rec->erase(), Acad::eOk);
  rec->close();
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(m_db->getLayerTable(table, AcDb::kForRead), Acad::eOk);
  EXPECT_FALSE(table->has(L"TMP"));
  EXPECT_FALSE(table->has(old));
  AcDbObjectId found;
  // The third argument lets the lookup return erased records, which the plain lookups above pass
  // over.
  EXPECT_EQ(table->getAt(L"TMP", found, true), Acad::eOk);
  EXPECT_EQ(found, old);
  table->close();
  const AcDbObjectId fresh = AddLayer(L"TMP");
  EXPECT_NE(fresh, old);
  // The erased record has to be opened with the last argument true. By now the new TMP holds the
  // name, so erase(false), which would bring the old record back, must fail.
  ASSERT_EQ(acdbOpenObject(rec, old, AcDb::kForWrite, true), Acad::eOk);
  EXPECT_EQ(rec->erase(false), Acad::eDuplicateKey) << "restoring would give two records one name";
  rec->close();
}

TEST_F(SymbolTable, TheDrawingsOwnRecordsCannotBeErasedOrRenamed) {
  const AcDbObjectId ids[] = {m_db->modelSpaceId(), m_db->paperSpaceId(), m_db->clayer(),
                              m_db->textstyle()};
  for (const AcDbObjectId id : ids) {
    SCOPED_TRACE(::testing::Message() << "handle " << id.handle().value());
    // Opening through the base class lets one loop cover block, layer and text style records.
    AcDbSymbolTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(rec->erase(), Acad::eCannotBeErasedByCaller);
    EXPECT_FALSE(id.isErased());
    rec->close();
  }
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, m_db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(ms->setName(L"Other"), Acad::eInvalidInput);
  ms->close();
  const AcDbObjectId a = AddLayer(L"A");
  AddLayer(L"B");
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(acdbOpenObject(rec, a, AcDb::kForWrite), Acad::eOk);
  // "b" is taken by the layer "B" when case is ignored, while "C" is free.
  EXPECT_EQ(rec->setName(L"b"), Acad::eDuplicateKey);
  EXPECT_EQ(rec->setName(L"C"), Acad::eOk);
  rec->close();
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(m_db->getLayerTable(table, AcDb::kForRead), Acad::eOk);
  // The rename must reach the table's lookup too: the old name is gone and the new one is found in
  // either case.
  EXPECT_FALSE(table->has(L"A"));
  EXPECT_TRUE(table->has(L"c"));
  table->close();
}

}  // namespace
