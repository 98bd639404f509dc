// Arbitrary bytes as a run of database operations: appending entities to spaces and blocks,
// opening and closing in every mode, erasing and restoring, adding, renaming and locking
// layers and blocks, moving entities into blocks, renaming handles, measuring and drawing.
// The run is recorded in undo steps; with nothing open, steps are undone and redone, and a
// redo must bring back exactly what was there before the undo.
// The open-object count must always equal what the run holds open, a failed open must hand
// back null, and nothing may be left open once the run closes what it holds.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/db/UndoLog.h"
#include "cad/sdk/AcDb.h"

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool More() const { return m_pos < m_size; }
  std::uint8_t Next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  double Coordinate() { return static_cast<double>(static_cast<std::int8_t>(Next())) / 4.0; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

class NullDraw : public AcGiWorldDraw, public AcGiWorldGeometry {
 public:
  AcGiWorldGeometry& geometry() const override { return const_cast<NullDraw&>(*this); }
  Adesk::Boolean polyline(Adesk::UInt32, const AcGePoint3d*, const AcGeVector3d*) override {
    return true;
  }
  Adesk::Boolean circularArc(const AcGePoint3d&, double, const AcGeVector3d&, const AcGeVector3d&,
                             double) override {
    return true;
  }
  Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, double, double,
                      double, const ACHAR*) override {
    return true;
  }
  Adesk::Boolean draw(AcGiDrawable* d) override { return d->worldDraw(this); }
};

// What undo and redo must restore, written out: the block records' entity lists with the
// erased flags and handles, the tables' records, and the header.
std::vector<std::uint64_t> Signature(AcDbDatabase& db) {
  std::vector<std::uint64_t> out;
  for (AcDbObjectId tableId : {db.blockTableId(), db.layerTableId()}) {
    AcDbSymbolTable* table = nullptr;
    if (acdbOpenObject(table, tableId, AcDb::kForRead) != Acad::eOk) continue;
    for (AcDbObjectId id : table->recordIds()) {
      out.push_back(id.handle().value() * 2 + (id.isErased() ? 1 : 0));
      AcDbBlockTableRecord* block = nullptr;
      if (tableId != db.blockTableId() ||
          acdbOpenObject(block, id, AcDb::kForRead, true) != Acad::eOk)
        continue;
      for (AcDbObjectId entity : block->entityIds())
        out.push_back(entity.handle().value() * 2 + (entity.isErased() ? 1 : 0));
      block->close();
    }
    table->close();
  }
  out.push_back(db.handseed().value());
  out.push_back(db.clayer().handle().value());
  out.push_back(db.tilemode() ? 1 : 0);
  return out;
}

struct Run {
  AcDbDatabase db;
  std::vector<AcDbObjectId> ids;    // every object the run has seen
  std::map<AcDbObject*, int> held;  // opens the run holds, by object

  AcDbObjectId Pick(Bytes& in) {
    const std::uint8_t b = in.Next();
    return b == 255 || ids.empty() ? AcDbObjectId() : ids[b % ids.size()];
  }
  void Hold(AcDbObject* obj) { ++held[obj]; }
  void Check() const {
    if (db.openObjectCount() != held.size()) __builtin_trap();
  }
};

AcDbEntity* NewEntity(Bytes& in, Run& run) {
  switch (in.Next() % 5) {
    case 0: {
      auto* text = new AcDbText(AcGePoint3d(in.Coordinate(), in.Coordinate(), 0), L"T\u6570");
      text->setHorizontalMode(static_cast<AcDb::TextHorzMode>(in.Next() % 6));
      text->setVerticalMode(static_cast<AcDb::TextVertMode>(in.Next() % 4));
      text->setAlignmentPoint(AcGePoint3d(in.Coordinate(), in.Coordinate(), 0));
      text->setRotation(in.Coordinate());
      return text;
    }
    case 1:
      return new AcDbLine(AcGePoint3d(in.Coordinate(), in.Coordinate(), 0),
                          AcGePoint3d(in.Coordinate(), 0, 0));
    case 2: {
      auto* pl = new AcDbPolyline;
      const int n = in.Next() % 5;
      for (int i = 0; i < n; ++i) {
        pl->addVertexAt(static_cast<unsigned>(i), AcGePoint2d(in.Coordinate(), in.Coordinate()),
                        in.Coordinate(), in.Next() % 3, in.Next() % 3);
      }
      pl->setClosed(in.Next() % 2 != 0);
      return pl;
    }
    case 3:
      return new AcDbBlockReference(AcGePoint3d(in.Coordinate(), in.Coordinate(), 0), run.Pick(in));
    default:
      return new AcDbOpaqueEntity(L"CIRCLE");
  }
}

void Step(Bytes& in, Run& run) {
  switch (in.Next() % 13) {
    case 0: {  // append to a record the run holds open, or to model space
      AcDbEntity* entity = NewEntity(in, run);
      AcDbBlockTableRecord* rec = nullptr;
      bool ours = false;
      for (auto& [obj, count] : run.held) {
        if (auto* r = AcDbBlockTableRecord::cast(obj); r != nullptr && in.Next() % 2 == 0) rec = r;
      }
      if (rec == nullptr) {
        if (acdbOpenObject(rec, run.db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
          delete entity;
          return;
        }
        ours = true;
      }
      AcDbObjectId id;
      if (rec->appendAcDbEntity(id, entity) == Acad::eOk) {
        run.ids.push_back(id);
        run.Hold(entity);
      } else {
        delete entity;
      }
      if (ours) rec->close();
      return;
    }
    case 1: {  // open
      AcDbObject* obj = reinterpret_cast<AcDbObject*>(&run);
      const auto mode = static_cast<AcDb::OpenMode>(in.Next() % 3);
      const bool erased = in.Next() % 2 != 0;
      if (acdbOpenAcDbObject(obj, run.Pick(in), mode, erased) == Acad::eOk) {
        if (obj == nullptr) __builtin_trap();
        run.Hold(obj);
      } else if (obj != nullptr) {
        __builtin_trap();
      }
      return;
    }
    case 2: {  // close one open
      if (run.held.empty()) return;
      auto it = run.held.begin();
      std::advance(it, in.Next() % run.held.size());
      if (it->first->close() != Acad::eOk) __builtin_trap();
      if (--it->second == 0) run.held.erase(it);
      return;
    }
    case 3:  // erase or restore what is held
      for (auto& [obj, count] : run.held) obj->erase(in.Next() % 2 != 0);
      return;
    case 4: {  // a new layer or block
      AcDbSymbolTable* table = nullptr;
      const bool layer = in.Next() % 2 != 0;
      if (acdbOpenObject(table, layer ? run.db.layerTableId() : run.db.blockTableId(),
                         AcDb::kForWrite) != Acad::eOk) {
        return;
      }
      AcDbSymbolTableRecord* rec =
          layer ? static_cast<AcDbSymbolTableRecord*>(new AcDbLayerTableRecord)
                : new AcDbBlockTableRecord;
      rec->setName((L"R" + std::to_wstring(in.Next() % 8)).c_str());
      AcDbObjectId id;
      if (table->add(id, rec) == Acad::eOk) {
        run.ids.push_back(id);
        run.Hold(rec);
      } else {
        delete rec;
      }
      table->close();
      return;
    }
    case 5:  // rename, lock or move what is held
      for (auto& [obj, count] : run.held) {
        if (auto* rec = AcDbSymbolTableRecord::cast(obj))
          rec->setName((L"R" + std::to_wstring(in.Next() % 8)).c_str());
        if (auto* layer = AcDbLayerTableRecord::cast(obj)) layer->setIsLocked(in.Next() % 2 != 0);
        if (auto* entity = AcDbEntity::cast(obj)) entity->setLayer(run.Pick(in));
        if (auto* text = AcDbText::cast(obj)) text->setTextString(L"ABCDEF");
      }
      return;
    case 6:  // move entities into a held block
      for (auto& [obj, count] : run.held) {
        if (auto* block = AcDbBlockTableRecord::cast(obj))
          block->assumeOwnershipOf({run.Pick(in), run.Pick(in)});
      }
      return;
    case 7:
      run.db.setObjectHandle(run.Pick(in), AcDbHandle(in.Next()));
      return;
    case 8: {
      AcDbObjectId id;
      if (run.db.getAcDbObjectId(id, false, AcDbHandle(in.Next())) == Acad::eOk &&
          id.database() != &run.db) {
        __builtin_trap();
      }
      return;
    }
    case 9: {  // measure and draw an entity without opening it twice
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, run.Pick(in), AcDb::kForRead, true) != Acad::eOk) return;
      AcDbExtents ext;
      entity->getGeomExtents(ext);
      NullDraw draw;
      entity->worldDraw(&draw);
      entity->close();
      return;
    }
    case 10:
      run.db.setClayer(run.Pick(in));
      run.db.setTilemode(in.Next() % 2 != 0);
      return;
    case 11: {  // end the step; with nothing open, undo some and redo them
      cad::db::EndUndoStep(L"STEP");
      if (run.held.empty()) {
        cad::db::UndoLog& log = run.db.hostUndoLog();
        const std::vector<std::uint64_t> before = Signature(run.db);
        if (!log.Undo(1 + in.Next() % 3).empty()) {
          log.Redo();
          if (Signature(run.db) != before) __builtin_trap();
          if (in.Next() % 2 != 0) log.Undo(1);
        }
      }
      cad::db::BeginUndoStep();
      return;
    }
    default: {
      (void)run.db.openObjects();
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  auto run = std::make_unique<Run>();
  run->ids = {run->db.modelSpaceId(), run->db.paperSpaceId(), run->db.layerZeroId(),
              run->db.textstyle(), run->db.blockTableId()};
  acdbHostApplicationServices()->setWorkingDatabase(&run->db);
  cad::db::BeginUndoStep();
  while (in.More()) {
    Step(in, *run);
    run->Check();
  }
  cad::db::EndUndoStep(L"STEP");
  for (auto& [obj, count] : run->held) {
    for (int i = 0; i < count; ++i) obj->close();
  }
  run->held.clear();
  run->Check();
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return 0;
}
