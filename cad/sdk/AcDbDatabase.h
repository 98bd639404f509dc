// The drawing database and the host application services that name the working database.
// Implemented in cad/db (library cad_db).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cad/sdk/AcDbEntity.h"
#include "cad/sdk/AcDbObject.h"
#include "cad/sdk/AcDbSymbolTable.h"

namespace cad::db {
class SpatialIndex;
class UndoLog;
}  // namespace cad::db

// What the file layer attaches to a database (the file image, version, code page and
// whatever it keeps that the database does not model). The database owns it.
// It may also leave entities of the file unmade at load (AcDbDatabase::hostAppendUnmade):
// the database asks it for such an entity the first time anything needs the object.
class AcDbFileAttachment {
 public:
  virtual ~AcDbFileAttachment();
  // The entity of file record `record` as the load would have made it, in no database and
  // unmodified, and the block record it belongs to; null when the attachment left none.
  virtual AcDbEntity* hostMakeEntity(Adesk::UInt32 record, AcDbObjectId& owner);
  // The extents (getGeomExtents) of that entity without making it: eOk, or
  // eInvalidExtents when it has none.
  virtual Acad::ErrorStatus hostExtentsOf(Adesk::UInt32 record, AcDbExtents& extents);
  // The x and y of those extents as floats rounded outwards (minX, minY, maxX, maxY; NaN
  // without extents), as the load measured them.
  virtual void hostRoughBoxOf(Adesk::UInt32 record, float box[4]);
  // The entities of several file records at once, as hostMakeEntity makes each: made[i]
  // and owners[i] for records[i], left null where the attachment makes none now (it is
  // made when needed). The attachment may make them on several threads. None here.
  virtual void hostMakeEntities(const std::vector<Adesk::UInt32>& records,
                                std::vector<AcDbEntity*>& made, std::vector<AcDbObjectId>& owners);
};

// An object still open: reported by the host at the end of a command.
struct AcDbOpenObjectInfo {
  AcDbObjectId id;
  AcDbHandle handle;
  const ACHAR* className;
  AcDb::OpenMode mode;
  Adesk::UInt16 readers;
};

class AcDbDatabase {
 public:
  // buildDefaultDrawing true: the block table with *Model_Space and *Paper_Space, the
  // layer table with layer "0" (current), the text style table with "Standard" (current),
  // text size 2.5, tile mode on, handles from 1. false: the same tables and records but
  // without handles; the file layer gives them the file's handles with setObjectHandle,
  // fills in what it reads, and calls assignMissingHandles at the end. noDocument is
  // taken for the SDK's call shape and changes nothing.
  explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
  ~AcDbDatabase();
  AcDbDatabase(const AcDbDatabase&) = delete;
  AcDbDatabase& operator=(const AcDbDatabase&) = delete;

  // Tables, opened like any object (the caller closes them).
  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& pTable, AcDb::OpenMode mode);
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& pTable, AcDb::OpenMode mode);
  Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& pTable, AcDb::OpenMode mode);
  Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& pTable, AcDb::OpenMode mode) {
    return getBlockTable(pTable, mode);
  }
  Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& pTable, AcDb::OpenMode mode) {
    return getLayerTable(pTable, mode);
  }
  Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& pTable, AcDb::OpenMode mode) {
    return getTextStyleTable(pTable, mode);
  }
  AcDbObjectId blockTableId() const { return m_blockTable; }
  AcDbObjectId layerTableId() const { return m_layerTable; }
  AcDbObjectId textStyleTableId() const { return m_textStyleTable; }
  AcDbObjectId modelSpaceId() const { return m_modelSpace; }
  AcDbObjectId paperSpaceId() const { return m_paperSpace; }
  // Layer "0", which every drawing has.
  AcDbObjectId layerZeroId() const { return m_layerZero; }
  // Model space when tile mode is on, else paper space.
  AcDbObjectId currentSpaceId() const { return m_tilemode ? m_modelSpace : m_paperSpace; }

  // Header values.
  bool tilemode() const { return m_tilemode; }
  void setTilemode(bool tilemode);
  AcDbObjectId clayer() const { return m_clayer; }
  // A layer of this database, not erased; else eInvalidInput.
  Acad::ErrorStatus setClayer(AcDbObjectId layer);
  AcDbObjectId textstyle() const { return m_textstyle; }
  // A text style of this database, not erased; else eInvalidInput.
  Acad::ErrorStatus setTextstyle(AcDbObjectId style);
  double textsize() const { return m_textsize; }
  // Positive values only; else eInvalidInput.
  Acad::ErrorStatus setTextsize(double size);
  double celtscale() const { return m_celtscale; }
  Acad::ErrorStatus setCeltscale(double scale);
  double ltscale() const { return m_ltscale; }
  Acad::ErrorStatus setLtscale(double scale);
  // The next handle a new object gets. Setting it below a handle in use is eInvalidInput.
  AcDbHandle handseed() const { return m_handseed; }
  Acad::ErrorStatus setHandseed(const AcDbHandle& seed);

  // The id of the object with that handle (erased ones included). createIfNotFound is
  // not supported (eNotImplementedYet when set and nothing is found); eUnknownHandle when
  // nothing has the handle, eNullHandle for the null handle.
  Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& retId, bool createIfNotFound,
                                    const AcDbHandle& objHandle, Adesk::UInt32 xRefId = 0) const;
  // Gives an object of this database another handle (the file layer's, for the objects a
  // new database builds). eDuplicateHandle when another object has it, eNullHandle for
  // the null handle; the seed moves past it.
  Acad::ErrorStatus setObjectHandle(AcDbObjectId id, const AcDbHandle& handle);
  // Gives every object that has no handle yet one from the seed, in the order the objects
  // were made.
  void assignMissingHandles();
  // Adds an object that is neither an entity nor a record (a table, for instance) owned
  // by ownerId; like appendAcDbEntity it leaves it open for write on success.
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* pObj,
                                  AcDbObjectId ownerId = AcDbObjectId::kNull);

  // The objects still open, in handle order (time linear in the number of objects), and
  // how many there are (constant time).
  std::vector<AcDbOpenObjectInfo> openObjects() const;
  std::size_t openObjectCount() const { return m_openCount; }
  // Grows by at least one with every change: a setter or erase of an object of this
  // database, an append or add, a handle change, a header value set. Never decreases.
  Adesk::UInt64 changeCount() const { return m_changeCount; }
  // Number of objects in the database, erased ones included.
  std::size_t objectCount() const;
  // Makes room for n more objects (the file layer knows how many are coming), so that
  // adding them does not grow the handle index step by step.
  void reserveObjects(std::size_t n);

  AcDbFileAttachment* fileAttachment() const { return m_attachment.get(); }
  void setFileAttachment(std::unique_ptr<AcDbFileAttachment> attachment);

  // Host internals, used by cad/db.
  AcDbStub* hostNewStub(AcDbObject* pObj, const AcDbHandle& handle, Acad::ErrorStatus& es);
  // For the file layer: appends to the block record `record` (open for write) an entity
  // of class cls that is not made until something needs it; the file attachment then
  // makes it from file record fileRecord (hostMakeEntity). It counts as read from the
  // file: no undo entry, no change noted. eDuplicateHandle when the handle is taken.
  Acad::ErrorStatus hostAppendUnmade(AcDbBlockTableRecord* record, AcRxClass* cls,
                                     const AcDbHandle& handle, Adesk::UInt32 fileRecord);
  // Makes the object of a stub the load left unmade (AcDbStub::object does when needed).
  AcDbObject* hostMakeObject(AcDbStub* stub);
  // Makes those of ids the load left unmade now, together, where the file attachment can
  // make many at once faster than one by one: for a caller about to open them all, as a
  // selection just made is read.
  void hostMakeAhead(const std::vector<AcDbObjectId>& ids);
  void hostOpened() { ++m_openCount; }
  void hostClosed() { --m_openCount; }
  void hostChanged() { ++m_changeCount; }
  // The objects changed since the record was last cleared, each once, in the order of
  // their first change: set or erased (AcDbObject::assertWriteEnabled), appended or
  // added, or put back by undo or redo. The file layer clears it once a file is read,
  // so that a save looks at these objects only. A database built without the default
  // drawing (as the file layer builds one to read a file into) records nothing until
  // the record is first cleared.
  const std::vector<AcDbObjectId>& hostChangedObjects() const;
  void hostClearChangedObjects();
  void hostNoteChanged(AcDbStub* stub);
  // For a reader that goes through the record of changed objects in order, at index i:
  // asks the processor early for the objects ahead (they lie anywhere in memory), and
  // returns the one at i + 8, not opened (null when there is none), so that the reader
  // can ask early for what it will read of it.
  const AcDbObject* hostPrefetchChanged(std::size_t i) const;
  // The object at i of that record, not opened, for readers on other threads that must
  // not count as opens; null when it is not made.
  const AcDbObject* hostChangedObject(std::size_t i) const;
  // The drawing's undo record (cad/db/UndoLog.h), and the handle index it keeps in step
  // with the objects it takes out and puts back.
  cad::db::UndoLog& hostUndoLog() const;
  void hostIndexHandle(AcDbStub* stub, bool indexed);
  // The extents index that window selections ask (cad/db/SpatialIndex.h), told of changes
  // where the database library makes them.
  cad::db::SpatialIndex& hostSpatialIndex() const;
  Adesk::UInt64 hostMaxHandle() const;
  void hostSetMaxHandle(Adesk::UInt64 handle);

 private:
  friend class cad::db::UndoLog;
  // A stub of class cls, with that handle or, when it is null, the next one.
  AcDbStub* NewStub(AcRxClass* cls, const AcDbHandle& handle, Acad::ErrorStatus& es);
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::unique_ptr<AcDbFileAttachment> m_attachment;
  AcDbObjectId m_blockTable;
  AcDbObjectId m_layerTable;
  AcDbObjectId m_textStyleTable;
  AcDbObjectId m_modelSpace;
  AcDbObjectId m_paperSpace;
  AcDbObjectId m_layerZero;
  AcDbObjectId m_clayer;
  AcDbObjectId m_textstyle;
  AcDbHandle m_handseed = 1;
  double m_textsize = 2.5;
  double m_celtscale = 1.0;
  double m_ltscale = 1.0;
  std::size_t m_openCount = 0;
  Adesk::UInt64 m_changeCount = 0;
  bool m_tilemode = true;
};

// The host's services: which database commands and new entities work on.
class AcDbHostApplicationServices {
 public:
  AcDbDatabase* workingDatabase() const { return m_working; }
  // Set by the document manager when a drawing becomes current (null: none).
  void setWorkingDatabase(AcDbDatabase* pDb) { m_working = pDb; }

 private:
  AcDbDatabase* m_working = nullptr;
};

AcDbHostApplicationServices* acdbHostApplicationServices();
