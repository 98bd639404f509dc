// Window and crossing selections (acedSSGet "W" and "C", which ask the database's spatial
// index) on seeded random drawings after every kind of change: moves, erases, appends,
// undo and redo, reordering, changes of a block that references show, entities moved into
// a block, the space switched, an entity still open for write, a burst of changes, the
// drawing written and read again. Each selection is compared with one that opens every
// entity of the space and measures it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "cad/db/Stub.h"
#include "cad/db/UndoLog.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/sdk/Ads.h"

namespace cad::editor {
namespace {

using test::TestDrawing;

struct Area {
  double x0, y0, x1, y1;
};

// The entities of the current space, not erased, whose box lies inside the area (window)
// or meets it (crossing), in drawing order. `writing`, when set, is an entity the caller
// holds open for write: it is measured through that pointer.
std::vector<AcDbObjectId> Measured(AcDbDatabase* db, const Area& a, bool window,
                                   AcDbEntity* writing = nullptr) {
  std::vector<AcDbObjectId> found;
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForRead) != Acad::eOk) return found;
  const std::vector<AcDbObjectId> ids = space->entityIds();
  space->close();
  for (const AcDbObjectId& id : ids) {
    if (id.isErased()) continue;
    AcDbEntity* entity = writing != nullptr && writing->objectId() == id ? writing : nullptr;
    const bool opened = entity == nullptr;
    if (opened && acdbOpenAcDbEntity(entity, id, AcDb::kForRead) != Acad::eOk) {
      ADD_FAILURE() << "entity " << id.handle().value() << " could not be opened";
      continue;
    }
    AcDbExtents e;
    const bool has = entity->getGeomExtents(e) == Acad::eOk && !e.isEmpty();
    if (opened) entity->close();
    if (!has) continue;
    const double lx = std::min(a.x0, a.x1), hx = std::max(a.x0, a.x1);
    const double ly = std::min(a.y0, a.y1), hy = std::max(a.y0, a.y1);
    const AcGePoint3d lo = e.minPoint(), hi = e.maxPoint();
    const bool inside = lo.x >= lx && hi.x <= hx && lo.y >= ly && hi.y <= hy;
    const bool meets = lo.x <= hx && hi.x >= lx && lo.y <= hy && hi.y >= ly;
    if (window ? inside : meets) found.push_back(id);
  }
  return found;
}

std::vector<AcDbObjectId> Selected(const Area& a, bool window) {
  const ads_point p1 = {a.x0, a.y0, 0.0};
  const ads_point p2 = {a.x1, a.y1, 0.0};
  ads_name ss;
  std::vector<AcDbObjectId> ids;
  if (acedSSGet(window ? L"W" : L"C", p1, p2, nullptr, ss) != RTNORM) return ids;
  long length = 0;
  acedSSLength(ss, &length);
  for (long i = 0; i < length; ++i) {
    ads_name name;
    AcDbObjectId id;
    acedSSName(ss, i, name);
    acdbGetObjectId(id, name);
    ids.push_back(id);
  }
  acedSSFree(ss);
  return ids;
}

std::string Handles(const std::vector<AcDbObjectId>& ids) {
  std::string text;
  for (const AcDbObjectId& id : ids) text += std::to_string(id.handle().value()) + " ";
  return text;
}

// A random drawing in model space (texts of several justifications and turns, lines, some
// of them long, references to block B) and a few entities in paper space, changed at
// random one command-like step at a time.
class RandomDrawing {
 public:
  explicit RandomDrawing(unsigned seed, int entities = 200) : m_random(seed) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(Db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* block = new AcDbBlockTableRecord;
    block->setName(L"B");
    EXPECT_EQ(table->add(m_block, block), Acad::eOk);
    block->close();
    table->close();
    AppendEntity(m_block, NewText());
    AppendEntity(m_block, NewLine());
    for (int i = 0; i < entities; ++i) AppendEntity(Db()->modelSpaceId(), NewEntity());
    for (int i = 0; i < 20; ++i) AppendEntity(Db()->paperSpaceId(), NewText());
  }

  AcDbDatabase* Db() const { return m_read != nullptr ? m_read.get() : m_drawing.Db(); }

  // Goes on with the drawing written and read again, its texts and lines not made yet.
  void Reopen() {
    std::string error;
    std::optional<std::string> bytes = cad::dxf::DrawingBytes(*m_drawing.Db(), &error);
    ASSERT_TRUE(bytes) << error;
    m_read = cad::dxf::ReadDrawingFromBytes(*bytes, "random.dxf", &error);
    ASSERT_NE(m_read, nullptr) << error;
    acdbHostApplicationServices()->setWorkingDatabase(m_read.get());
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(m_read->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    table->getAt(L"B", m_block);
    table->close();
  }

  // How many entities of both layouts are not made yet.
  std::size_t Unmade() const {
    std::size_t unmade = 0;
    for (AcDbObjectId space : {Db()->modelSpaceId(), Db()->paperSpaceId()}) {
      AcDbBlockTableRecord* record = nullptr;
      if (acdbOpenObject(record, space, AcDb::kForRead) != Acad::eOk) continue;
      for (const AcDbObjectId& id : record->entityIds()) unmade += id.stub()->unmade() ? 1 : 0;
      record->close();
    }
    return unmade;
  }

  // Window and crossing selections of random areas (small and large), of the whole
  // drawing, and of areas whose edges lie on an entity's box or a hair from it, are those
  // measured.
  void ExpectSelectionsMeasured(const std::string& after, AcDbEntity* writing = nullptr) {
    std::vector<Area> areas = {{-2000, -2000, 2000, 2000}};
    for (int i = 0; i < 6; ++i) {
      const double size = i < 3 ? Uniform(1, 15) : Uniform(20, 120);
      const double x = Uniform(-10, 110), y = Uniform(-10, 110);
      // Either corner first: the corners are put in order by the selection.
      areas.push_back(i % 2 ? Area{x + size, y + size, x, y} : Area{x, y, x + size, y + size});
    }
    AcDbEntity* entity = nullptr;
    AcDbObjectId id = AnyIn(Db()->currentSpaceId());
    // An entity of a drawing read again is measured in the drawing it was written from,
    // so that measuring makes nothing.
    if (m_read != nullptr && !id.isNull() && id.stub()->unmade() &&
        m_drawing.Db()->getAcDbObjectId(id, false, id.handle()) != Acad::eOk) {
      id = AcDbObjectId();
    }
    AcDbExtents e;
    if (!id.isNull() && acdbOpenAcDbEntity(entity, id, AcDb::kForRead) == Acad::eOk) {
      const bool has = entity->getGeomExtents(e) == Acad::eOk && !e.isEmpty();
      entity->close();
      if (has) {
        const AcGePoint3d lo = e.minPoint(), hi = e.maxPoint();
        const double below = std::nextafter(lo.x, -1e300), above = std::nextafter(hi.y, 1e300);
        areas.push_back({lo.x, lo.y, hi.x, hi.y});
        areas.push_back({std::nextafter(lo.x, 1e300), lo.y - 1, hi.x + 1, above});
        areas.push_back({below - 5, lo.y - 5, below, hi.y + 5});
        areas.push_back({lo.x - 5, above, hi.x + 5, above + 5});
        areas.push_back({lo.x - 5, hi.y, hi.x + 5, hi.y + 5});
      }
    }
    // Every selection before any measuring, which opens every entity.
    std::vector<std::string> selected;
    const std::size_t unmade = Unmade();
    for (const Area& a : areas) {
      for (const bool window : {true, false}) selected.push_back(Handles(Selected(a, window)));
    }
    EXPECT_EQ(Unmade(), unmade) << after << ": the selections made entities";
    std::size_t n = 0;
    for (const Area& a : areas) {
      for (const bool window : {true, false}) {
        SCOPED_TRACE(after + (window ? ", window " : ", crossing ") + std::to_string(a.x0) + "," +
                     std::to_string(a.y0) + " " + std::to_string(a.x1) + "," +
                     std::to_string(a.y1));
        EXPECT_EQ(selected[n++], Handles(Measured(Db(), a, window, writing)));
      }
    }
  }

  // One step of the kind named by `kind` (see kSteps); returns its name.
  std::string Step(int kind) {
    cad::db::BeginUndoStep();
    std::string name = Change(kind);
    cad::db::EndUndoStep(L"STEP");
    return name;
  }

  // Moves an entity twice while it stays open for write, comparing the selections after
  // each move, and once more after it is closed.
  void CompareWhileOpen() {
    const AcDbObjectId id = AnyIn(Db()->modelSpaceId());
    AcDbEntity* entity = nullptr;
    if (id.isNull() || acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk) return;
    Move(entity);
    ExpectSelectionsMeasured("a move not yet closed", entity);
    Move(entity);
    ExpectSelectionsMeasured("a second move not yet closed", entity);
    entity->close();
    ExpectSelectionsMeasured("the moves closed");
  }

  void ExpectReopenedMeasured() {
    std::string error;
    std::optional<std::string> bytes = cad::dxf::DrawingBytes(*Db(), &error);
    ASSERT_TRUE(bytes) << error;
    std::unique_ptr<AcDbDatabase> reopened =
        cad::dxf::ReadDrawingFromBytes(*bytes, "random.dxf", &error);
    ASSERT_NE(reopened, nullptr) << error;
    acdbHostApplicationServices()->setWorkingDatabase(reopened.get());
    const Area a{Uniform(-10, 50), Uniform(-10, 50), Uniform(50, 110), Uniform(50, 110)};
    for (const bool window : {true, false}) {
      SCOPED_TRACE(window ? "reopened, window" : "reopened, crossing");
      const std::vector<AcDbObjectId> measured = Measured(reopened.get(), a, window);
      EXPECT_FALSE(measured.empty());
      EXPECT_EQ(Handles(Selected(a, window)), Handles(measured));
    }
    acdbHostApplicationServices()->setWorkingDatabase(Db());
  }

 private:
  std::string Change(int kind) {
    switch (kind) {
      case 0: {
        const AcDbObjectId id = AnyIn(Db()->modelSpaceId());
        AcDbEntity* entity = nullptr;
        if (id.isNull() || acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk)
          return "no move";
        Move(entity);
        entity->close();
        return "a move";
      }
      case 1: {
        const AcDbObjectId id = AnyIn(Db()->modelSpaceId());
        AcDbEntity* entity = nullptr;
        if (id.isNull() || acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk)
          return "no erase";
        entity->erase();
        entity->close();
        return "an erase";
      }
      case 2:
        AppendEntity(Db()->modelSpaceId(), NewEntity());
        return "an append";
      case 3:
        Db()->hostUndoLog().Undo(1 + m_random() % 3);
        return "an undo";
      case 4:
        Db()->hostUndoLog().Redo();
        return "a redo";
      case 5: {
        AcDbBlockTableRecord* space = nullptr;
        if (acdbOpenObject(space, Db()->modelSpaceId(), AcDb::kForWrite) != Acad::eOk)
          return "no reorder";
        const std::vector<AcDbObjectId>& ids = space->entityIds();
        if (!ids.empty())
          space->moveInDrawOrder(ids[m_random() % ids.size()], m_random() % ids.size());
        space->close();
        return "a reorder";
      }
      case 6: {
        // The block's own entity moves: every reference to it changes its box.
        const AcDbObjectId id = AnyIn(m_block);
        AcDbEntity* entity = nullptr;
        if (id.isNull() || acdbOpenAcDbEntity(entity, id, AcDb::kForWrite) != Acad::eOk) {
          AppendEntity(m_block, NewText());
          return "an append to the block";
        }
        Move(entity);
        entity->close();
        return "a move inside the block";
      }
      case 7: {
        const AcDbObjectId id = AnyIn(Db()->modelSpaceId());
        AcDbBlockTableRecord* block = nullptr;
        if (id.isNull() || id.objectClass() == AcDbBlockReference::desc() ||
            acdbOpenObject(block, m_block, AcDb::kForWrite) != Acad::eOk) {
          return "no move into the block";
        }
        EXPECT_EQ(block->assumeOwnershipOf({id}), Acad::eOk);
        block->close();
        return "an entity moved into the block";
      }
      case 8:
        Db()->setTilemode(!Db()->tilemode());
        return "a switch of space";
      default: {
        // More changes than the index follows one by one: it builds itself again.
        for (int i = 0; i < 5000; ++i) Change(0);
        return "a burst of changes";
      }
    }
  }

  double Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(m_random);
  }

  AcGePoint3d Point() {
    // Now and then far outside the drawing, where the index's grid does not reach.
    const double reach = m_random() % 20 == 0 ? 1500.0 : 100.0;
    return AcGePoint3d(Uniform(0, reach), Uniform(0, reach), 0.0);
  }

  AcDbText* NewText() {
    static const wchar_t* const kTexts[] = {L"1", L"12.5", L"AB", L"钢筋", L"%%c12@200", L"x=3"};
    auto* text =
        new AcDbText(Point(), kTexts[m_random() % 6], AcDbObjectId::kNull, Uniform(0.5, 3));
    if (m_random() % 3 == 0) text->setRotation(Uniform(0, 6.3));
    if (m_random() % 3 == 0) {
      text->setHorizontalMode(m_random() % 2 ? AcDb::kTextCenter : AcDb::kTextRight);
      text->setAlignmentPoint(text->position());
    }
    return text;
  }

  AcDbLine* NewLine() {
    const AcGePoint3d start = Point();
    // One line in four is long: larger than the index's cells.
    const double length = m_random() % 4 == 0 ? 80.0 : 4.0;
    return new AcDbLine(
        start, start + AcGeVector3d(Uniform(-length, length), Uniform(-length, length), 0.0));
  }

  AcDbEntity* NewEntity() {
    switch (m_random() % 5) {
      case 0:
      case 1:
        return NewText();
      case 2:
      case 3:
        return NewLine();
      default: {
        auto* ref = new AcDbBlockReference(Point(), m_block);
        ref->setRotation(Uniform(0, 6.3));
        ref->setScaleFactors(AcGeScale3d(Uniform(0.2, 2)));
        return ref;
      }
    }
  }

  void Move(AcDbEntity* entity) {
    const AcGePoint3d to = Point();
    if (auto* text = AcDbText::cast(entity)) {
      text->setPosition(to);
      text->setAlignmentPoint(to);
    } else if (auto* line = AcDbLine::cast(entity)) {
      line->setEndPoint(line->startPoint());
      line->setStartPoint(to);
    } else if (auto* ref = AcDbBlockReference::cast(entity)) {
      ref->setPosition(to);
    }
  }

  // A random entity of the block record, not erased; null when it has none.
  AcDbObjectId AnyIn(AcDbObjectId record) {
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, record, AcDb::kForRead) != Acad::eOk) return {};
    std::vector<AcDbObjectId> ids;
    for (const AcDbObjectId& id : block->entityIds()) {
      if (!id.isErased()) ids.push_back(id);
    }
    block->close();
    return ids.empty() ? AcDbObjectId() : ids[m_random() % ids.size()];
  }

  TestDrawing m_drawing;
  std::unique_ptr<AcDbDatabase> m_read;  // the drawing read again (Reopen)
  std::mt19937 m_random;
  AcDbObjectId m_block;
};

TEST(SelectionIndex, SelectionsAfterEveryKindOfChangeAreThoseMeasured) {
  // Kinds of steps by weight: moves, erases, appends, undo, redo, reorder, block changes,
  // entities into the block, a switch of space, a burst; and the selections while an entity
  // is open for write.
  static const int kKinds[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7, 8, 9};
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomDrawing drawing(seed);
    std::mt19937 steps(seed * 7919);
    drawing.ExpectSelectionsMeasured("the first selection");
    for (int i = 0; i < 150 && !HasFailure(); ++i) {
      const int kind = kKinds[steps() % std::size(kKinds)];
      const std::string name = drawing.Step(kind);
      drawing.ExpectSelectionsMeasured("step " + std::to_string(i) + ", " + name);
      if (i % 10 == 0) drawing.CompareWhileOpen();
    }
    drawing.ExpectReopenedMeasured();
  }
}

// The same on the drawing written and read again: the first selections, with every text
// and line still unmade, are answered from the boxes the load measured (areas on an edge
// of an entity's box included) and make nothing; steps then move, erase and undo
// entities not made before.
TEST(SelectionIndex, SelectionsOfADrawingReadAgainAreThoseMeasured) {
  static const int kKinds[] = {0, 0, 0, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8};
  for (const unsigned seed : {4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomDrawing drawing(seed);
    drawing.Reopen();
    ASSERT_GT(drawing.Unmade(), 150u);
    drawing.ExpectSelectionsMeasured("the first selection of the drawing read again");
    for (int i = 0; i < 60 && !HasFailure(); ++i) {
      // Every third step on a drawing just read, the next two on what it made.
      if (i % 3 == 0) drawing.Reopen();
      const std::string name = drawing.Step(kKinds[(seed + i) % std::size(kKinds)]);
      drawing.ExpectSelectionsMeasured("read again, then step " + std::to_string(i) + ", " + name);
    }
  }
}

// A drawing big enough that the index reads the boxes the load measured on several
// threads: its first selections, then those after a step on the drawing just read, when
// the index holds entities made, moved and erased among those still unmade.
TEST(SelectionIndex, SelectionsOfABigDrawingReadAgainAreThoseMeasured) {
  static const int kKinds[] = {0, 1, 2, 6, 8, 9};
  RandomDrawing drawing(8, 20000);
  drawing.Reopen();
  ASSERT_GT(drawing.Unmade(), 15000u);
  drawing.ExpectSelectionsMeasured("the first selection of the big drawing read again");
  for (int i = 0; i < static_cast<int>(std::size(kKinds)) && !HasFailure(); ++i) {
    drawing.Reopen();
    const std::string name = drawing.Step(kKinds[i]);
    drawing.ExpectSelectionsMeasured("read again, then " + name);
  }
}

}  // namespace
}  // namespace cad::editor
