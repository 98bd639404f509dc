/*
 * Checks what a database provides by itself: its default contents, the handles it gives out or
 * accepts, and the counter that rises with changes. The handle tests go both ways, from id to
 * handle and back through getAcDbObjectId, and follow the seed from which new handles are taken.
 * One test builds its database with false to start without handles, as when they are to come from
 * a file. The last two tests use no fixture, since they deal with handle text and with the host's
 * pointer to the working database.
 */
#include <set>
#include <string>

#include "tests/cad/db/DbFixture.h"

namespace {

class Database : public DbFixture {};

TEST_F(Database, DefaultDrawingHasItsSpacesLayerAndStyle) {
  AcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(m_db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
  AcDbObjectId ms, ps;
  EXPECT_EQ(blocks->getAt(ACDB_MODEL_SPACE, ms), Acad::eOk);
  EXPECT_EQ(blocks->getAt(ACDB_PAPER_SPACE, ps), Acad::eOk);
  blocks->close();
  EXPECT_EQ(ms, m_db->modelSpaceId());
  EXPECT_EQ(ps, m_db->paperSpaceId());
  EXPECT_TRUE(m_db->tilemode());
  EXPECT_EQ(m_db->currentSpaceId(), ms);
  // The current space follows tile mode: model space while it is true, paper space once it is
  // false.
  m_db->setTilemode(false);
  EXPECT_EQ(m_db->currentSpaceId(), ps);
  AcDbLayerTableRecord* layer = nullptr;
  ASSERT_EQ(acdbOpenObject(layer, m_db->clayer(), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(layer->name(), L"0");
  layer->close();
  AcDbTextStyleTableRecord* style = nullptr;
  ASSERT_EQ(acdbOpenObject(style, m_db->textstyle(), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(style->name(), L"Standard");
  style->close();
}

TEST_F(Database, HandlesAreUniqueAndLeadBackToTheirObjects) {
  // insert reports false in its second member when the value is already present, which is how a
  // repeated handle is caught.
  std::set<Adesk::UInt64> seen;
  // Seven built-in objects, followed by fifty lines, so that uniqueness is tested across tables,
  // records and entities together.
  std::vector<AcDbObjectId> ids = {
      m_db->blockTableId(), m_db->layerTableId(), m_db->textStyleTableId(), m_db->modelSpaceId(),
      m_db->paperSpaceId(), m_db->clayer(),       m_db->textstyle()};
  for (int i = 0; i < 50; ++i)
    ids.push_back(Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(i, 0, 0))));
  for (const AcDbObjectId id : ids) {
    EXPECT_FALSE(id.handle().isNull());
    EXPECT_TRUE(seen.insert(id.handle().value()).second)
        << "handle " << id.handle().value() << " twice";
    AcDbObjectId back;
    // With false the lookup only searches; a handle that nobody has gives eUnknownHandle, as shown
    // below.
    ASSERT_EQ(m_db->getAcDbObjectId(back, false, id.handle()), Acad::eOk);
    EXPECT_EQ(back, id);
    // The seed is the next handle to be given out, so it must lie above those in use.
    EXPECT_LT(id.handle().value(), m_db->handseed().value());
  }
  AcDbObjectId none;
  EXPECT_EQ(m_db->getAcDbObjectId(none, false, AcDbHandle(0xFFFFFF)), Acad::eUnknownHandle);
  EXPECT_EQ(m_db->getAcDbObjectId(none, false, AcDbHandle()), Acad::eNullHandle);
  EXPECT_EQ(m_db->setHandseed(AcDbHandle(3)), Acad::eInvalidInput) << "below a handle in use";
}

TEST_F(Database, FileHandlesForAFreshDatabase) {
  // With false the built-in objects exist but have no handles yet, so a reader can set the ones
  // stored in its file.
  AcDbDatabase db(false);
  EXPECT_TRUE(db.modelSpaceId().handle().isNull());
  ASSERT_EQ(db.setObjectHandle(db.modelSpaceId(), AcDbHandle(0x1F)), Acad::eOk);
  EXPECT_EQ(db.setObjectHandle(db.paperSpaceId(), AcDbHandle(0x1F)), Acad::eDuplicateHandle);
  auto* line = new AcDbLine;
  // A preset handle has to be given before the append; the same call afterwards is refused with
  // eAlreadyInDb.
  line->presetHandle(AcDbHandle(0x200));
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ms->appendAcDbEntity(line), Acad::eOk);
  EXPECT_EQ(line->presetHandle(AcDbHandle(0x300)), Acad::eAlreadyInDb);
  line->close();
  ms->close();
  EXPECT_EQ(line->objectId().handle().value(), 0x200u);
  EXPECT_EQ(db.handseed().value(), 0x201u) << "the seed moves past a handle from the file";
  // Fills the gaps from the seed upward. Starting at 0x201 the block table gets 0x201, and paper
  // space, whose handle was refused above, gets 0x204.
  db.assignMissingHandles();
  EXPECT_EQ(db.paperSpaceId().handle().value(), 0x204u)
      << "handles go out in the order the objects were made";
  EXPECT_EQ(db.blockTableId().handle().value(), 0x201u);
  std::set<Adesk::UInt64> seen;
  for (const AcDbObjectId id :
       {db.blockTableId(), db.layerTableId(), db.textStyleTableId(), db.modelSpaceId(),
        db.paperSpaceId(), db.clayer(), db.textstyle()}) {
    EXPECT_FALSE(id.handle().isNull());
    EXPECT_TRUE(seen.insert(id.handle().value()).second);
  }
}

TEST_F(Database, HandlesFromAFileMayBeSparse) {
  // The values are out of order, some far apart and two adjacent (0x30 and 0x31); each must lead
  // back to its own line.
  const Adesk::UInt64 handles[] = {0x30, 0x7FFFFFFFFFFFull, 0x1000, 0x2000, 0x1800, 0x80000, 0x31};
  std::vector<AcDbObjectId> ids;
  for (const Adesk::UInt64 h : handles) {
    auto* line = new AcDbLine;
    ASSERT_EQ(line->presetHandle(AcDbHandle(h)), Acad::eOk);
    ids.push_back(Add(line));
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "handle " << handles[i]);
    EXPECT_EQ(ids[i].handle().value(), handles[i]);
    AcDbObjectId back;
    ASSERT_EQ(m_db->getAcDbObjectId(back, false, AcDbHandle(handles[i])), Acad::eOk);
    EXPECT_EQ(back, ids[i]);
  }
  // One past the highest handle above: 0x7FFFFFFFFFFF + 1. The smaller handles added after it do
  // not pull the seed back.
  EXPECT_EQ(m_db->handseed().value(), 0x800000000000ull);
  // Giving an object another handle must also drop the old one from the lookup, or two handles
  // would lead to the same line.
  ASSERT_EQ(m_db->setObjectHandle(ids[1], AcDbHandle(0x40)), Acad::eOk);
  AcDbObjectId gone;
  EXPECT_EQ(m_db->getAcDbObjectId(gone, false, AcDbHandle(0x7FFFFFFFFFFFull)),
            Acad::eUnknownHandle);
  ASSERT_EQ(m_db->getAcDbObjectId(gone, false, AcDbHandle(0x40)), Acad::eOk);
  EXPECT_EQ(gone, ids[1]);
}

// Applies one change per row and expects the counter to rise. By how much is left open, since one
// operation may count more than once.
TEST_F(Database, EveryKindOfChangeCounts) {
  const AcDbObjectId id = Add(new AcDbText(AcGePoint3d(), L"a"));
  {
    const Adesk::UInt64 before = m_db->changeCount();
    AcDbText* p = nullptr;
    ASSERT_EQ(acdbOpenObject(p, id, AcDb::kForWrite), Acad::eOk);
    p->close();
    EXPECT_EQ(m_db->changeCount(), before) << "an open and close alone is no change";
  }
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and get the database and the text's
    // id as arguments.
    void (*change)(AcDbDatabase&, AcDbObjectId);
  };
  // The setter row has to come before the erase row: it opens the text without asking for erased
  // objects, and on an erased text that open would hand back null.
  const Case cases[] = {
      {"setter",
       [](AcDbDatabase&, AcDbObjectId t) {
         AcDbText* p = nullptr;
         acdbOpenObject(p, t, AcDb::kForWrite);
         p->setTextString(L"b");
         p->close();
       }},
      {"erase",
       [](AcDbDatabase&, AcDbObjectId t) {
         AcDbText* p = nullptr;
         // The final true lets the open succeed whether or not the text is erased, so the row can
         // flip the state either way.
         acdbOpenObject(p, t, AcDb::kForWrite, true);
         p->erase(!p->isErased());
         p->close();
       }},
      {"append",
       [](AcDbDatabase& db, AcDbObjectId) {
         AcDbBlockTableRecord* ms = nullptr;
         acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite);
         auto* l = new AcDbLine;
         ms->appendAcDbEntity(l);
         l->close();
         ms->close();
       }},
      {"layer lock",
       [](AcDbDatabase& db, AcDbObjectId) {
         AcDbLayerTableRecord* l = nullptr;
         acdbOpenObject(l, db.clayer(), AcDb::kForWrite);
         l->setIsLocked(!l->isLocked());
         l->close();
       }},
      {"tile mode", [](AcDbDatabase& db, AcDbObjectId) { db.setTilemode(!db.tilemode()); }},
      {"text size", [](AcDbDatabase& db, AcDbObjectId) { db.setTextsize(db.textsize() + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Adesk::UInt64 before = m_db->changeCount();
    c.change(*m_db, id);
    EXPECT_GT(m_db->changeCount(), before);
  }
}

TEST(Handle, HexTextRoundTrip) {
  struct Case {
    const wchar_t* text;
    Adesk::UInt64 value;
  };
  // Case and leading zeros do not matter. Text with a character that is no hex digit gives 0 as a
  // whole, not the part before it, and so does a value past 64 bits, which must not wrap around.
  const Case cases[] = {{L"1F", 0x1F},
                        {L"1f", 0x1F},
                        {L"0", 0},
                        {L"00A", 0xA},
                        {L"", 0},
                        {L"G1", 0},
                        {L"1 2", 0},
                        {L"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},
                        {L"10000000000000000", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text #" << (&c - cases));
    EXPECT_EQ(AcDbHandle(c.text).value(), c.value);
  }
  // Sixteen hex digits for a full 64-bit value, plus the terminator.
  ACHAR buf[17];
  ASSERT_TRUE(AcDbHandle(0xABC).getIntoAsciiBuffer(buf, 17));
  EXPECT_EQ(std::wstring(buf), L"ABC");
  ASSERT_TRUE(AcDbHandle(0xFFFFFFFFFFFFFFFFull).getIntoAsciiBuffer(buf, 17));
  EXPECT_EQ(AcDbHandle(buf).value(), 0xFFFFFFFFFFFFFFFFull);
  // ABC needs four places with its terminator, so a length of 3 is refused.
  EXPECT_FALSE(AcDbHandle(0xABC).getIntoAsciiBuffer(buf, 3));
}

TEST(WorkingDatabase, ForgetsADatabaseThatIsDestroyed) {
  auto db = std::make_unique<AcDbDatabase>();
  acdbHostApplicationServices()->setWorkingDatabase(db.get());
  // The host services hold a plain pointer to the database, so destroying it has to clear that
  // pointer or it would dangle.
  db.reset();
  EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
}

}  // namespace
