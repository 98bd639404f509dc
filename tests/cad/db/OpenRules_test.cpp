/*
 * Pins down the status that opening, closing, changing and erasing an object return, and the
 * bookkeeping behind them. A table drives most kinds of open against a new text per row, first
 * brought into the state the row asks for; the other tests follow objects through a sequence of
 * calls. The rules in play are many readers or one writer, erased objects only on request, and no
 * writing on a locked layer. A successful open needs a close of its own, or TearDown reports the
 * object as left open.
 */
#include <string>
#include <vector>

#include "tests/cad/db/DbFixture.h"

namespace {

// The condition of the text just before the open under test. In the two open states another
// pointer holds it during that call.
enum class State { Closed, OpenForRead, OpenForWrite, Erased, OnLockedLayer };

struct OpenCase {
  const char* name;
  State state;
  // Kept as a function and called inside the loop, so the class descriptors are asked for when the
  // test runs and not while the table is initialized.
  AcRxClass* (*cls)();  // null: no class test
  AcDb::OpenMode mode;
  bool openErased;
  Acad::ErrorStatus expected;
};

// Two rows fix which status wins when more than one applies. An erased text opened as a line gives
// eWasErased, so that test precedes the class test; a text on a locked layer opened as a line for
// write gives eNotThatKindOfClass, so the class test precedes the lock. The lock stops writers
// only.
const OpenCase kOpenCases[] = {
    {"read closed text as text", State::Closed, &AcDbText::desc, AcDb::kForRead, false, Acad::eOk},
    {"write closed text as text", State::Closed, &AcDbText::desc, AcDb::kForWrite, false,
     Acad::eOk},
    {"text as its base class", State::Closed, &AcDbEntity::desc, AcDb::kForWrite, false, Acad::eOk},
    {"text with no class test", State::Closed, nullptr, AcDb::kForRead, false, Acad::eOk},
    {"text as a line", State::Closed, &AcDbLine::desc, AcDb::kForRead, false,
     Acad::eNotThatKindOfClass},
    {"text as a polyline", State::Closed, &AcDbPolyline::desc, AcDb::kForWrite, false,
     Acad::eNotThatKindOfClass},
    {"text as a block reference", State::Closed, &AcDbBlockReference::desc, AcDb::kForRead, false,
     Acad::eNotThatKindOfClass},
    {"second reader", State::OpenForRead, &AcDbText::desc, AcDb::kForRead, false, Acad::eOk},
    {"writer while read", State::OpenForRead, &AcDbText::desc, AcDb::kForWrite, false,
     Acad::eWasOpenedForRead},
    {"reader while written", State::OpenForWrite, &AcDbText::desc, AcDb::kForRead, false,
     Acad::eWasOpenedForWrite},
    {"second writer", State::OpenForWrite, &AcDbText::desc, AcDb::kForWrite, false,
     Acad::eWasOpenedForWrite},
    {"read erased", State::Erased, &AcDbText::desc, AcDb::kForRead, false, Acad::eWasErased},
    {"write erased", State::Erased, &AcDbText::desc, AcDb::kForWrite, false, Acad::eWasErased},
    {"read erased asking for erased", State::Erased, &AcDbText::desc, AcDb::kForRead, true,
     Acad::eOk},
    {"erased wins over the class test", State::Erased, &AcDbLine::desc, AcDb::kForRead, false,
     Acad::eWasErased},
    {"read on locked layer", State::OnLockedLayer, &AcDbText::desc, AcDb::kForRead, false,
     Acad::eOk},
    {"write on locked layer", State::OnLockedLayer, &AcDbText::desc, AcDb::kForWrite, false,
     Acad::eOnLockedLayer},
    {"class test before the lock", State::OnLockedLayer, &AcDbLine::desc, AcDb::kForWrite, false,
     Acad::eNotThatKindOfClass},
};

class OpenRules : public DbFixture {};

TEST_F(OpenRules, StatusOfEachOpenFollowsTheHostRules) {
  const AcDbObjectId locked = AddLayer(L"LOCKED", true);
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.name);
    auto* text = new AcDbText(AcGePoint3d(1, 2, 0), L"12.5");
    // Has to happen before Add: once the text is in the drawing on a locked layer, it could not be
    // opened for write to change it.
    if (c.state == State::OnLockedLayer) text->setLayer(locked);
    const AcDbObjectId id = Add(text);
    // The other opener of the row; it stays null unless the state is one of the two open ones.
    AcDbObject* held = nullptr;
    if (c.state == State::OpenForRead) {
      ASSERT_EQ(acdbOpenAcDbObject(held, id, AcDb::kForRead), Acad::eOk);
    }
    if (c.state == State::OpenForWrite || c.state == State::Erased) {
      ASSERT_EQ(acdbOpenAcDbObject(held, id, AcDb::kForWrite), Acad::eOk);
    }
    // Erasing needs a write open. It is closed again here so that the erased row begins with
    // nothing open.
    if (c.state == State::Erased) {
      ASSERT_EQ(held->erase(), Acad::eOk);
      held->close();
      held = nullptr;
    }
    const std::size_t openBefore = m_db->openObjectCount();

    // Starting from null, the check for null after a failed open would pass even if the call never
    // touched the pointer.
    AcDbObject* obj = reinterpret_cast<AcDbObject*>(&held);  // anything but null
    const Acad::ErrorStatus es = c.cls != nullptr
                                     ? acdbOpenAcDbObject(obj, id, c.mode, c.cls(), c.openErased)
                                     : acdbOpenAcDbObject(obj, id, c.mode, c.openErased);
    EXPECT_EQ(es, c.expected);
    if (es == Acad::eOk) {
      ASSERT_NE(obj, nullptr);
      EXPECT_EQ(obj->objectId(), id);
      EXPECT_EQ(obj->isWriteEnabled(), c.mode == AcDb::kForWrite);
      // The count is of objects, not of opens. A second reader of a held text leaves it unchanged,
      // while opening a closed text adds one.
      EXPECT_EQ(m_db->openObjectCount(), held != nullptr ? openBefore : openBefore + 1);
      obj->close();
    } else {
      EXPECT_EQ(obj, nullptr) << "a failed open must hand back null";
      EXPECT_EQ(m_db->openObjectCount(), openBefore) << "a failed open must open nothing";
    }
    // Releases the first opener, so that the next row starts with an open count of zero.
    if (held != nullptr) held->close();
  }
}

// The null id is reported ahead of the class test: the status is the same with a class, without
// one and through the typed calls.
TEST_F(OpenRules, NullIdFailsWithItsStatusInEveryCall) {
  AcDbObject* obj = nullptr;
  AcDbEntity* ent = nullptr;
  AcDbText* text = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(obj, AcDbObjectId::kNull, AcDb::kForRead), Acad::eNullObjectId);
  EXPECT_EQ(acdbOpenAcDbObject(obj, AcDbObjectId::kNull, AcDb::kForWrite, AcDbText::desc()),
            Acad::eNullObjectId);
  EXPECT_EQ(acdbOpenAcDbEntity(ent, AcDbObjectId::kNull, AcDb::kForRead), Acad::eNullObjectId);
  EXPECT_EQ(acdbOpenObject(text, AcDbObjectId::kNull, AcDb::kForRead), Acad::eNullObjectId);
  EXPECT_FALSE(AcDbObjectId::kNull.isValid());
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(ent, nullptr);
  EXPECT_EQ(text, nullptr);
}

// A block record and a layer table are database objects but no entities, so the entity call
// refuses them whether or not a narrower class is named.
TEST_F(OpenRules, OpeningATableAsAnEntityFails) {
  AcDbEntity* ent = nullptr;
  EXPECT_EQ(acdbOpenAcDbEntity(ent, m_db->modelSpaceId(), AcDb::kForRead),
            Acad::eNotThatKindOfClass);
  EXPECT_EQ(acdbOpenAcDbEntity(ent, m_db->layerTableId(), AcDb::kForRead, AcDbText::desc()),
            Acad::eNotThatKindOfClass);
  EXPECT_EQ(ent, nullptr);
}

TEST_F(OpenRules, ReadersCloseOneByOneAndThenAWriterMayOpen) {
  const AcDbObjectId id = Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
  AcDbLine* a = nullptr;
  AcDbLine* b = nullptr;
  AcDbLine* w = nullptr;
  ASSERT_EQ(acdbOpenObject(a, id, AcDb::kForRead), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(b, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(a, b) << "one object in memory, opened twice";
  EXPECT_EQ(m_db->openObjectCount(), 1u);
  a->close();
  // One reader has closed but the other still holds the line, so a writer is refused until the
  // second close.
  EXPECT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eWasOpenedForRead);
  b->close();
  EXPECT_EQ(m_db->openObjectCount(), 0u);
  ASSERT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eOk);
  w->close();
  // The pointer can still be used here because the database keeps the object after a close.
  EXPECT_EQ(w->close(), Acad::eNotOpenForRead) << "closing a closed object is reported";
}

TEST_F(OpenRules, SettersOfAnObjectOpenForReadChangeNothing) {
  auto* text = new AcDbText(AcGePoint3d(1, 2, 0), L"old");
  const AcDbObjectId id = Add(text);
  // Taken after Add, since the append itself raises the counter.
  const Adesk::UInt64 changes = m_db->changeCount();
  AcDbText* t = nullptr;
  ASSERT_EQ(acdbOpenObject(t, id, AcDb::kForRead), Acad::eOk);
  // A refused setter reports the missing write open and leaves the value alone; the getters and
  // the change counter below confirm it.
  EXPECT_EQ(t->setTextString(L"new"), Acad::eNotOpenForWrite);
  EXPECT_EQ(t->setPosition(AcGePoint3d(5, 5, 0)), Acad::eNotOpenForWrite);
  EXPECT_EQ(t->setHeight(9.0), Acad::eNotOpenForWrite);
  EXPECT_EQ(t->setColorIndex(1), Acad::eNotOpenForWrite);
  EXPECT_EQ(t->erase(), Acad::eNotOpenForWrite);
  EXPECT_EQ(std::wstring(t->textString()), L"old");
  EXPECT_EQ(t->position(), AcGePoint3d(1, 2, 0));
  EXPECT_FALSE(t->isErased());
  t->close();
  EXPECT_EQ(m_db->changeCount(), changes);
}

TEST_F(OpenRules, OpenObjectsAreListedWithHandleClassAndMode) {
  const AcDbObjectId textId = Add(new AcDbText(AcGePoint3d(), L"a"));
  const AcDbObjectId lineId = Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
  EXPECT_TRUE(m_db->openObjects().empty());
  AcDbText* text = nullptr;
  AcDbLine* line = nullptr;
  // The line is opened first although its handle is the higher one, so the list checked below
  // cannot simply be in order of opening.
  ASSERT_EQ(acdbOpenObject(line, lineId, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(acdbOpenObject(text, textId, AcDb::kForRead), Acad::eOk);
  // A second read open of the same text adds no entry to the list; it raises that entry's readers
  // to 2.
  ASSERT_EQ(acdbOpenObject(text, textId, AcDb::kForRead), Acad::eOk);
  const std::vector<AcDbOpenObjectInfo> open = m_db->openObjects();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(m_db->openObjectCount(), 2u);
  // In handle order: the text was appended first.
  EXPECT_EQ(open[0].id, textId);
  EXPECT_EQ(open[0].handle, textId.handle());
  EXPECT_EQ(std::wstring(open[0].className), L"AcDbText");
  EXPECT_EQ(open[0].mode, AcDb::kForRead);
  EXPECT_EQ(open[0].readers, 2);
  EXPECT_EQ(open[1].id, lineId);
  EXPECT_EQ(std::wstring(open[1].className), L"AcDbLine");
  EXPECT_EQ(open[1].mode, AcDb::kForWrite);
  // Two read opens need two closes, though both go through the same pointer.
  text->close();
  text->close();
  line->close();
  EXPECT_TRUE(m_db->openObjects().empty());
}

TEST_F(OpenRules, ErasedEntityStaysKnownAndCanBeRestored) {
  const AcDbObjectId id = Add(new AcDbLine(AcGePoint3d(), AcGePoint3d(1, 0, 0)));
  AcDbLine* line = nullptr;
  ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(line->erase(), Acad::eOk);
  // Erasing twice is an error and does not bring the line back; that takes erase(false).
  EXPECT_EQ(line->erase(), Acad::eWasErased);
  line->close();
  EXPECT_TRUE(id.isValid());
  EXPECT_TRUE(id.isErased());
  // The refused open sets line to null, so the next open has to fetch the pointer again.
  EXPECT_EQ(acdbOpenObject(line, id, AcDb::kForWrite), Acad::eWasErased);
  // Asking for erased objects is the way back to the line, and write mode is needed because
  // restoring it is a change.
  ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForWrite, true), Acad::eOk);
  ASSERT_EQ(line->erase(false), Acad::eOk);
  line->close();
  EXPECT_FALSE(id.isErased());
  ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForRead), Acad::eOk);
  line->close();
}

TEST_F(OpenRules, ClassTestsAcceptDerivedClassesOnly) {
  struct ClassCase {
    AcRxClass* cls;
    AcRxClass* base;
    // Whether cls counts as a kind of base. The relation runs one way: a text is an entity, but
    // the entity class is not a text.
    bool derived;
  };
  const ClassCase cases[] = {
      {AcDbText::desc(), AcDbEntity::desc(), true},
      {AcDbText::desc(), AcDbObject::desc(), true},
      {AcDbLine::desc(), AcDbCurve::desc(), true},
      {AcDbPolyline::desc(), AcDbCurve::desc(), true},
      {AcDbText::desc(), AcDbCurve::desc(), false},
      {AcDbEntity::desc(), AcDbText::desc(), false},
      {AcDbOpaqueEntity::desc(), AcDbText::desc(), false},
      {AcDbBlockTableRecord::desc(), AcDbSymbolTableRecord::desc(), true},
      {AcDbLayerTableRecord::desc(), AcDbEntity::desc(), false},
  };
  for (const ClassCase& c : cases) {
    // The class name is wide text. Building the string from its range narrows it character by
    // character, which is enough for ASCII names.
    SCOPED_TRACE(std::string(c.cls->name(), c.cls->name() + std::wcslen(c.cls->name())));
    EXPECT_EQ(c.cls->isDerivedFrom(c.base), c.derived);
  }
  // Never appended to a drawing: isA and cast depend on the object's class alone and need no open.
  AcDbText text;
  EXPECT_EQ(text.isA(), AcDbText::desc());
  EXPECT_EQ(AcDbText::cast(&text), &text);
  // A cast to an unrelated class gives null, so callers can use it as a test.
  EXPECT_EQ(AcDbLine::cast(&text), nullptr);
  EXPECT_EQ(std::wstring(AcDbText::desc()->dxfName()), L"TEXT");
}

}  // namespace
