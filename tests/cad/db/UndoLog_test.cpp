/*
 * Checks that undo and redo put a drawing back exactly, by writing its state out as text or as
 * saved bytes and comparing before and after. Step brackets a change with the global begin and end
 * calls, Edit opens one object for write and closes it, and the database's own log then undoes and
 * redoes the step. Setup done outside a step is not recorded, so each log holds just the steps
 * under test. The later tests aim at the records kept for texts: their mixes, string lengths and
 * many opens at once.
 */
#include "cad/db/UndoLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "cad/dxf/DrawingFile.h"
#include "tests/cad/db/DbFixture.h"

namespace {

// Everything undo must restore, written out: each block record's entities in drawing
// order (handle, class, erased, owner, text and position of texts), the layers (name,
// lock, found by name) and the header.
std::wstring Describe(AcDbDatabase& db) {
  std::wostringstream out;
  AcDbBlockTable* blocks = nullptr;
  db.getBlockTable(blocks, AcDb::kForRead);
  // Erased records are opened as well (the last argument is true), so that an erase or its undo
  // shows up as a difference instead of a missing line.
  for (AcDbObjectId blockId : blocks->recordIds()) {
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead, true) != Acad::eOk) continue;
    out << L"block " << block->name() << L" " << blockId.handle().value()
        << (blockId.isErased() ? L" erased" : L"") << L":";
    for (AcDbObjectId id : block->entityIds()) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead, true) != Acad::eOk) {
        // The failure is written into the result, so an entity that can no longer be opened after
        // an undo makes the comparison fail.
        out << L" [" << id.handle().value() << L" cannot be opened]";
        continue;
      }
      out << L" [" << id.handle().value() << L" " << entity->isA()->name()
          << (id.isErased() ? L" erased" : L"") << L" in " << entity->ownerId().handle().value()
          << L" on " << entity->layer();
      if (auto* text = AcDbText::cast(entity)) {
        out << L" '" << text->textStringValue() << L"' @" << text->position().x;
      }
      out << L"]";
      entity->close();
    }
    out << L"\n";
    block->close();
  }
  blocks->close();
  AcDbLayerTable* layers = nullptr;
  db.getLayerTable(layers, AcDb::kForRead);
  for (AcDbObjectId id : layers->recordIds()) {
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, id, AcDb::kForRead, true) != Acad::eOk) continue;
    // An erased layer keeps its line but loses the word "found", which shows that the table's
    // lookup by name was restored along with the record.
    out << L"layer " << layer->name() << (layer->isLocked() ? L" locked" : L"")
        << (layers->has(layer->name().c_str()) ? L" found" : L"") << L"\n";
    layer->close();
  }
  layers->close();
  // The seed is the next free handle. Including it means an undo must also give back the handles
  // that its step used up.
  out << L"header clayer " << db.clayer().handle().value() << L" tilemode " << db.tilemode()
      << L" seed " << db.handseed().value() << L"\n";
  return out.str();
}

class UndoLogTest : public DbFixture {
 protected:
  // Runs change as one step.
  void Step(const std::function<void()>& change) {
    // Neither call names a database, so whatever the change touches falls into the step. An ASSERT
    // that fails inside change returns only from that lambda, and the step is still ended.
    cad::db::BeginUndoStep();
    change();
    cad::db::EndUndoStep(L"STEP");
  }
  AcDbObjectId AddText(const wchar_t* content, double x) {
    return Add(new AcDbText(AcGePoint3d(x, 0, 0), content, AcDbObjectId::kNull, 1.0));
  }
  // An object a case leaves open for write until its step has ended.
  AcDbObject* m_leftOpen = nullptr;
  template <class T>
  void Edit(AcDbObjectId id, const std::function<void(T*)>& edit) {
    // The edit must not close the object itself, as that is done here. Changes that take effect at
    // close, such as a centred text's new position, are complete once Edit returns.
    T* object = nullptr;
    ASSERT_EQ(acdbOpenObject(object, id, AcDb::kForWrite), Acad::eOk);
    edit(object);
    object->close();
  }
};

TEST_F(UndoLogTest, UndoRestoresAndRedoRepeatsEachKindOfChange) {
  const struct {
    const char* name;
    // Receives the two texts "one" and "two" that stand in model space before the step; a case
    // ignores the one it does not need.
    std::function<void(AcDbObjectId first, AcDbObjectId second)> change;
  } cases[] = {
      {"text contents and position",
       [this](AcDbObjectId first, AcDbObjectId) {
         Edit<AcDbText>(first, [](AcDbText* text) {
           text->setTextString(L"changed");
           text->setPosition(AcGePoint3d(9, 9, 0));
         });
       }},
      {"erase",
       [this](AcDbObjectId, AcDbObjectId second) {
         Edit<AcDbEntity>(second, [](AcDbEntity* e) { e->erase(); });
       }},
      {"append, then erase what was appended",
       [this](AcDbObjectId, AcDbObjectId) {
         // Undo has to take out both texts, and redo has to bring the first one back in its erased
         // state.
         const AcDbObjectId made = AddText(L"brief", 5);
         AddText(L"stays", 6);
         Edit<AcDbEntity>(made, [](AcDbEntity* e) { e->erase(); });
       }},
      {"append, then move it to the front",
       [this](AcDbObjectId, AcDbObjectId) {
         const AcDbObjectId made = AddText(L"front", 7);
         Edit<AcDbBlockTableRecord>(m_db->modelSpaceId(), [&](AcDbBlockTableRecord* space) {
           // Index 0 puts the new text before the two older ones. A redo that only appended it
           // again would leave it last.
           space->moveInDrawOrder(made, 0);
         });
       }},
      {"a new block takes entities over",
       [this](AcDbObjectId first, AcDbObjectId second) {
         const AcDbObjectId block = AddBlock(L"B");
         Edit<AcDbBlockTableRecord>(block, [&](AcDbBlockTableRecord* record) {
           // The texts are taken in reverse order, so undo must restore their places in model
           // space as well as their owner.
           EXPECT_EQ(record->assumeOwnershipOf({second, first}), Acad::eOk);
         });
       }},
      // Found by the fuzzer: the owner of an entity appended in the step went unrecorded.
      {"append, then a new block takes it over",
       [this](AcDbObjectId first, AcDbObjectId) {
         const AcDbObjectId made = AddText(L"moved", 8);
         const AcDbObjectId block = AddBlock(L"B");
         Edit<AcDbBlockTableRecord>(block, [&](AcDbBlockTableRecord* record) {
           EXPECT_EQ(record->assumeOwnershipOf({made, first}), Acad::eOk);
         });
       }},
      {"layer renamed, locked, made current; tile mode",
       [this](AcDbObjectId, AcDbObjectId) {
         const AcDbObjectId layer = AddLayer(L"NEW");
         Edit<AcDbLayerTableRecord>(layer, [](AcDbLayerTableRecord* l) {
           l->setName(L"RENAMED");
           l->setIsLocked(true);
         });
         // The current layer and tile mode are header values of the database, changed without
         // opening an object for write, so they need recording of their own.
         m_db->setClayer(layer);
         m_db->setTilemode(false);
       }},
      {"entity moved to another layer; layer 0 opened for write, not changed",
       [this](AcDbObjectId first, AcDbObjectId) {
         const AcDbObjectId layer = AddLayer(L"OTHER");
         Edit<AcDbEntity>(first, [&](AcDbEntity* e) { e->setLayer(layer); });
         // An open for write that changes nothing must not disturb the undo of the step's real
         // changes.
         AcDbLayerTableRecord* zero = nullptr;
         ASSERT_EQ(acdbOpenObject(zero, m_db->layerZeroId(), AcDb::kForWrite), Acad::eOk);
         zero->close();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh database, so an earlier case cannot leave steps or handles
    // behind. The assignment destroys the previous database, hence the new one is made the working
    // database before anything is added.
    m_db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(m_db.get());
    const AcDbObjectId first = AddText(L"one", 1);
    const AcDbObjectId second = AddText(L"two", 2);
    AddLayer(L"KEPT");
    cad::db::UndoLog& log = m_db->hostUndoLog();
    const std::wstring before = Describe(*m_db);
    Step([&] { c.change(first, second); });
    const std::wstring after = Describe(*m_db);
    // Without this check a case that did nothing would pass all the comparisons below.
    ASSERT_NE(after, before) << "the case changed nothing";
    ASSERT_EQ(log.UndoCount(), 1u);
    EXPECT_EQ(log.Undo(1), std::vector<std::wstring>{L"STEP"});
    EXPECT_EQ(Describe(*m_db), before);
    EXPECT_EQ(log.Redo(), std::vector<std::wstring>{L"STEP"});
    EXPECT_EQ(Describe(*m_db), after);
    // The second undo runs on what redo rebuilt, which shows that redo also leaves the log fit for
    // another undo.
    log.Undo(1);
    EXPECT_EQ(Describe(*m_db), before);
    // The ids of the objects that were there stay theirs.
    AcDbText* text = nullptr;
    ASSERT_EQ(acdbOpenObject(text, first, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(text->textStringValue(), L"one");
    text->close();
  }
}

TEST_F(UndoLogTest, UndoneAppendsFreeTheirHandlesAndARedoneOneHasItsOwnAgain) {
  cad::db::UndoLog& log = m_db->hostUndoLog();
  AcDbObjectId made;
  // The id is kept outside the step to follow the same object through undo and redo.
  Step([&] { made = AddText(L"new", 1); });
  const AcDbHandle handle = made.handle();
  log.Undo(1);
  AcDbObjectId found;
  // After the undo the handle leads nowhere, while the id held by the caller stays usable and
  // reports the object as erased.
  EXPECT_EQ(m_db->getAcDbObjectId(found, false, handle), Acad::eUnknownHandle);
  EXPECT_TRUE(made.isErased());
  EXPECT_EQ(m_db->handseed(), handle) << "the next object gets the freed handle";
  log.Redo();
  EXPECT_EQ(m_db->getAcDbObjectId(found, false, handle), Acad::eOk);
  // Redo must revive the object under the id handed out before, not make a new one.
  EXPECT_EQ(found, made);
  // A change after an undo clears the redo list; the new object takes the freed handle.
  log.Undo(1);
  // The freed handle now belongs to another object. Redoing the old append would give two objects
  // one handle, which is why the redo list has to be empty.
  Step([&] { found = AddText(L"other", 2); });
  EXPECT_EQ(found.handle(), handle);
  EXPECT_EQ(log.RedoCount(), 0u);
  EXPECT_TRUE(log.Redo().empty());
}

TEST_F(UndoLogTest, StepsThatChangeNothingAreNone) {
  const AcDbObjectId text = AddText(L"one", 1);
  cad::db::UndoLog& log = m_db->hostUndoLog();
  // Three steps that must leave no entry: an empty one, an open for write without an edit, and an
  // open for read.
  Step([] {});
  Step([&] { Edit<AcDbText>(text, [](AcDbText*) {}); });
  Step([&] {
    AcDbText* read = nullptr;
    ASSERT_EQ(acdbOpenObject(read, text, AcDb::kForRead), Acad::eOk);
    read->close();
  });
  EXPECT_EQ(log.UndoCount(), 0u);
  // Outside a step nothing is recorded.
  Edit<AcDbText>(text, [](AcDbText* t) { t->setTextString(L"unrecorded"); });
  EXPECT_EQ(log.UndoCount(), 0u);
  // Undo on an empty log returns no step names and does nothing else.
  EXPECT_TRUE(log.Undo(1).empty());
}

// Each database keeps its own steps; one step spans every database it changed.
TEST_F(UndoLogTest, DatabasesKeepTheirOwnSteps) {
  AcDbDatabase other;
  const AcDbObjectId mine = AddText(L"mine", 1);
  Step([&] {
    Edit<AcDbText>(mine, [](AcDbText* t) { t->setTextString(L"changed"); });
    // Appends to the second database inside the same step, although it is not the working one.
    AppendEntity(other.modelSpaceId(),
                 new AcDbText(AcGePoint3d(0, 0, 0), L"theirs", AcDbObjectId::kNull, 1.0));
  });
  EXPECT_EQ(m_db->hostUndoLog().UndoCount(), 1u);
  EXPECT_EQ(other.hostUndoLog().UndoCount(), 1u);
  // Undoing in one database must not reach into the other: the new text leaves this one, while
  // "mine" keeps its changed string.
  other.hostUndoLog().Undo(1);
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, other.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(space->entityIds().empty());
  space->close();
  AcDbText* text = nullptr;
  ASSERT_EQ(acdbOpenObject(text, mine, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(text->textStringValue(), L"changed");
  text->close();
}

// The bytes a save of db writes.
std::string Saved(AcDbDatabase& db) {
  // A failed save fails the test with its message and gives an empty string. Saving can itself use
  // up handles in the database, so calls of this function are not free of effects.
  std::string error;
  std::optional<std::string> bytes = cad::dxf::DrawingBytes(db, &error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or("");
}

// The texts as the database holds them, beyond what Describe tells.
std::wstring TextsHeld(const std::vector<AcDbObjectId>& ids) {
  std::wostringstream out;
  for (const AcDbObjectId id : ids) {
    AcDbText* text = nullptr;
    // Erased texts are opened too, so that an undone erase can be compared.
    if (acdbOpenObject(text, id, AcDb::kForRead, true) != Acad::eOk) continue;
    const AcGePoint3d p = text->position();
    const AcGePoint3d a = text->alignmentPoint();
    // Writing numbers out tells -0 from 0, which == would treat as equal. The modified flag and
    // the changed properties are included because undo must restore what the database knows about
    // unsaved edits, not just the visible values.
    out << L"'" << text->textStringValue() << L"' at " << p.x << L"," << p.y << L"," << p.z
        << L" aligned " << a.x << L"," << a.y << L"," << a.z << L" height " << text->height()
        << L" colour " << text->colorIndex() << L" in " << text->ownerId().handle().value()
        << (text->isErased() ? L" erased" : L"") << (text->isModified() ? L" modified" : L"")
        << L" changed " << static_cast<int>(text->hostChangedProperties()) << L"\n";
    text->close();
  }
  return out.str();
}

// A text keeps compact records of what each open for write changed, and a whole copy once
// anything else changes: each way, and their mixes within a step and across steps, is
// undone and redone on texts read from a file, compared byte for byte after a save.
TEST_F(UndoLogTest, TextRecordsUndoAndRedoByteForByte) {
  using Change = std::function<void(AcDbObjectId left, AcDbObjectId centred)>;
  const struct {
    const char* name;
    // An empty function means there is no earlier step; the loop tests for that before calling it.
    Change earlier;  // a step of its own before the one undone (may be null)
    Change change;
  } cases[] = {
      {"string", nullptr,
       [this](AcDbObjectId left, AcDbObjectId) {
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"1234.50"); });
       }},
      {"string and position in one open", nullptr,
       [this](AcDbObjectId left, AcDbObjectId) {
         Edit<AcDbText>(left, [](AcDbText* t) {
           t->setTextString(L"x");
           // The sign of -0.0 must come back on redo, and both values change within a single open.
           t->setPosition(AcGePoint3d(-0.0, 4, 0));
         });
       }},
      {"centred text's string: its position follows at close", nullptr,
       [this](AcDbObjectId, AcDbObjectId centred) {
         // The position changes during close, after the edit has returned, so the record has to be
         // completed at that point.
         Edit<AcDbText>(centred, [](AcDbText* t) { t->setTextString(L"a longer string"); });
       }},
      {"string twice, in two opens", nullptr,
       [this](AcDbObjectId left, AcDbObjectId) {
         // Three records of one text in one step. Undo must end at the string from the file, not
         // at "first", and redo at "third" with the new alignment point.
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"first"); });
         Edit<AcDbText>(left, [](AcDbText* t) { t->setAlignmentPoint(AcGePoint3d(1, 2, 3)); });
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"third"); });
       }},
      {"string, then colour in a second open", nullptr,
       [this](AcDbObjectId left, AcDbObjectId) {
         // The colour forces a whole copy between two string changes, so compact and whole records
         // of the same text have to be played back in the right order.
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"first"); });
         Edit<AcDbText>(left, [](AcDbText* t) { t->setColorIndex(3); });
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"last"); });
       }},
      {"height and string in one open", nullptr,
       [this](AcDbObjectId, AcDbObjectId centred) {
         Edit<AcDbText>(centred, [](AcDbText* t) {
           // The height comes first, so the whole copy is already due when the string changes in
           // the same open.
           t->setHeight(4.0);
           t->setTextString(L"tall");
         });
       }},
      {"string, then erased", nullptr,
       [this](AcDbObjectId left, AcDbObjectId) {
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"gone"); });
         // Undo must both bring the text back and restore its old string.
         Edit<AcDbText>(left, [](AcDbText* t) { t->erase(); });
       }},
      {"opened and left as it was, then string", nullptr,
       [this](AcDbObjectId left, AcDbObjectId) {
         // The first open leaves nothing to record, and must not keep the second from recording
         // the old string.
         Edit<AcDbText>(left, [](AcDbText*) {});
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"later"); });
       }},
      {"string, the text still open when the step ends", nullptr,
       [this](AcDbObjectId left, AcDbObjectId) {
         AcDbText* text = nullptr;
         ASSERT_EQ(acdbOpenObject(text, left, AcDb::kForWrite), Acad::eOk);
         text->setTextString(L"open");
         // The step ends with the text still open for write, so its change has to be recorded
         // without waiting for close. The loop below closes it.
         m_leftOpen = text;
       }},
      // (A block of the file: the handles a new block takes when saved stay taken.)
      {"taken into a block, then string", nullptr,
       [this](AcDbObjectId left, AcDbObjectId) {
         AcDbBlockTable* blocks = nullptr;
         ASSERT_EQ(m_db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
         AcDbObjectId block;
         EXPECT_EQ(blocks->getAt(L"B", block), Acad::eOk);
         blocks->close();
         Edit<AcDbBlockTableRecord>(block, [&](AcDbBlockTableRecord* record) {
           EXPECT_EQ(record->assumeOwnershipOf({left}), Acad::eOk);
         });
         // The string changes after the owner did, so undo must restore the string and also return
         // the text from block B to its former place.
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"in B"); });
       }},
      {"string in an earlier step, then again",
       [this](AcDbObjectId left, AcDbObjectId) {
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"earlier"); });
       },
       [this](AcDbObjectId left, AcDbObjectId) {
         // Undoing this step has to stop at "earlier"; the file's string returns only when both
         // steps are undone.
         Edit<AcDbText>(left, [](AcDbText* t) { t->setTextString(L"now"); });
       }},
      {"colour in an earlier step, then string",
       [this](AcDbObjectId, AcDbObjectId centred) {
         Edit<AcDbText>(centred, [](AcDbText* t) { t->setColorIndex(5); });
       },
       [this](AcDbObjectId, AcDbObjectId centred) {
         // The earlier step holds a whole copy and this one starts from compact records, which
         // must not mix across the steps.
         Edit<AcDbText>(centred, [](AcDbText* t) { t->setTextString(L"now"); });
       }},
  };
  // The drawing as a file: a text justified left, a centred one and a block.
  AddBlock(L"B");
  const AcDbObjectId left = AddText(L"1031", 1);
  auto* centred = new AcDbText(AcGePoint3d(5, 0, 0), L"mid", AcDbObjectId::kNull, 1.0);
  // adjustAlignment is not called here, so the position stays as given at x = 5 until an edit of
  // the text is closed.
  centred->setHorizontalMode(AcDb::kTextCenter);
  centred->setAlignmentPoint(AcGePoint3d(5, 0, 0));
  const AcDbObjectId centredId = Add(centred);
  const std::string file = Saved(*m_db);
  // Ids belong to the database that is about to be replaced. Handles are kept in the file, so they
  // find the same two texts after each read.
  const AcDbHandle handles[2] = {left.handle(), centredId.handle()};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // Each case reads the file anew and therefore starts with unmodified texts and an empty log.
    m_db = cad::dxf::ReadDrawingFromBytes(file, "texts.dxf", &error);
    ASSERT_TRUE(m_db) << error;
    acdbHostApplicationServices()->setWorkingDatabase(m_db.get());
    std::vector<AcDbObjectId> ids(2);
    for (int k = 0; k < 2; ++k)
      ASSERT_EQ(m_db->getAcDbObjectId(ids[k], false, handles[k]), Acad::eOk);
    // This runs before the state is captured, so the comparisons below cover the second step
    // alone.
    if (c.earlier) Step([&] { c.earlier(ids[0], ids[1]); });
    const std::string before = Saved(*m_db);
    const std::wstring heldBefore = TextsHeld(ids);
    Step([&] { c.change(ids[0], ids[1]); });
    // The text must be closed before the save and the comparison. The exchange also clears the
    // field, so that the next case does not close an object of a database that is gone.
    if (m_leftOpen != nullptr) std::exchange(m_leftOpen, nullptr)->close();
    const std::string after = Saved(*m_db);
    const std::wstring heldAfter = TextsHeld(ids);
    ASSERT_NE(after, before) << "the case changed nothing";
    cad::db::UndoLog& log = m_db->hostUndoLog();
    // The second round undoes what the first one redid, which catches records that are good for
    // one use only.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_EQ(log.Undo(1).size(), 1u);
      EXPECT_EQ(TextsHeld(ids), heldBefore);
      // Comparing inside EXPECT_TRUE keeps two whole drawings out of the failure message.
      EXPECT_TRUE(Saved(*m_db) == before) << "the undo left a change";
      ASSERT_EQ(log.Redo().size(), 1u);
      EXPECT_EQ(TextsHeld(ids), heldAfter);
      EXPECT_TRUE(Saved(*m_db) == after) << "the redo wrote otherwise";
    }
    if (c.earlier) {
      // Both steps are on the log again after the last redo. Undoing them together must lead back
      // to the very bytes that were read.
      ASSERT_EQ(log.Undo(2).size(), 2u);
      EXPECT_TRUE(Saved(*m_db) == file) << "undoing both steps left a change";
    }
  }
}

// A step's old strings are kept one after the other in blocks of 65,536 units, each after
// its length, a string longer than a block in one of its own: strings of every length, up
// to past a block and across blocks, come back whole through undo and redo, twice.
TEST_F(UndoLogTest, OldStringsOfEveryLengthComeBack) {
  // The lengths just below and at 65,536 try strings that with their length just fit a block or
  // just miss it; 70,000 and 131,072 are longer than a block. The short ones after them check that
  // storage goes on properly, and 0 stands for the empty string.
  const std::size_t lengths[] = {0,      1,      3,      4,      15, 16, 65'532,  65'533,
                                 65'534, 65'535, 65'536, 70'000, 2,  0,  131'072, 7};
  std::vector<AcDbObjectId> ids;
  for (std::size_t k = 0; k < std::size(lengths); ++k) {
    // Each text is filled with a letter of its own, so a string returned to the wrong text shows
    // even where the lengths agree.
    const std::wstring content(lengths[k], static_cast<wchar_t>(L'a' + k));
    ids.push_back(AddText(content.c_str(), static_cast<double>(k)));
  }
  const std::wstring before = TextsHeld(ids);
  // Each text takes the length of another, so that the strings kept by undo differ too.
  Step([&] {
    for (std::size_t k = 0; k < ids.size(); ++k) {
      // Text k takes the length at 15 - k: the first goes from 0 to 7 units, the fifteenth from
      // 131,072 to 1. Capitals set the new strings apart from the old.
      const std::wstring content(lengths[ids.size() - 1 - k], static_cast<wchar_t>(L'A' + k));
      Edit<AcDbText>(ids[k], [&](AcDbText* t) { t->setTextString(content.c_str()); });
    }
  });
  const std::wstring after = TextsHeld(ids);
  ASSERT_NE(after, before);
  cad::db::UndoLog& log = m_db->hostUndoLog();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(log.Undo(1).size(), 1u);
    EXPECT_TRUE(TextsHeld(ids) == before) << "the undo put back other strings";
    ASSERT_EQ(log.Redo().size(), 1u);
    EXPECT_TRUE(TextsHeld(ids) == after) << "the redo put back other strings";
  }
}

// Past a number of texts open for write at once, a text's open takes a whole copy, also
// after compact records of the same text in the step.
TEST_F(UndoLogTest, ManyTextsOpenAtOnceAreCopiedWhole) {
  std::vector<AcDbObjectId> ids;
  // The count of 80 has to lie beyond the number at which opens start to copy whole; otherwise
  // this path is not reached.
  for (int k = 0; k < 80; ++k) ids.push_back(AddText(std::to_wstring(k).c_str(), k));
  const std::wstring before = TextsHeld(ids);
  Step([&] {
    // Leaves a compact record for the last text, which is also the last one opened below, when the
    // other 79 are already open.
    Edit<AcDbText>(ids.back(), [](AcDbText* t) { t->setTextString(L"first"); });
    std::vector<AcDbText*> open;
    for (AcDbObjectId id : ids) {
      AcDbText* text = nullptr;
      ASSERT_EQ(acdbOpenObject(text, id, AcDb::kForWrite), Acad::eOk);
      text->setTextString(L"many");
      text->setColorIndex(2);
      open.push_back(text);
    }
    // The texts are closed in the reverse of the order they were opened, so the records cannot
    // count on closes coming in opening order.
    for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->close();
    // With the others closed again, the same text changes once more after its whole copy. Undo
    // must still go back past "many" and "first" to "79".
    Edit<AcDbText>(ids.back(), [](AcDbText* t) { t->setTextString(L"last"); });
  });
  const std::wstring after = TextsHeld(ids);
  ASSERT_NE(after, before);
  cad::db::UndoLog& log = m_db->hostUndoLog();
  ASSERT_EQ(log.Undo(1).size(), 1u);
  EXPECT_EQ(TextsHeld(ids), before);
  ASSERT_EQ(log.Redo().size(), 1u);
  EXPECT_EQ(TextsHeld(ids), after);
}

}  // namespace
