/*
 * Keeps a drawing's objects behind stubs: each object, whether made or still only a record in a
 * file, has a stub with its handle and class, and object ids point at stubs. NewStub creates them;
 * hostNewStub uses it for a made object, hostAppendUnmade for one that hostMakeObject or
 * hostMakeAhead builds later through the file attachment. Whenever a stub is given a handle, the
 * handle map, the highest handle and the seed for the next one move together. The spatial index is
 * told of both kinds of addition, the change list and the undo log of made objects.
 */
#include "cad/sdk/AcDbDatabase.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "cad/db/HandleMap.h"
#include "cad/db/SpatialIndex.h"
#include "cad/db/Stub.h"
#include "cad/db/UndoLog.h"

struct AcDbDatabase::Impl {
  // A deque keeps every stub where it was made: ids point at them.
  std::deque<AcDbStub> stubs;
  // Holds only stubs that have a handle.
  cad::db::HandleMap<AcDbStub*> byHandle;
  Adesk::UInt64 maxHandle = 0;
  // While false, a stub made without a handle stays without one and is listed in withoutHandles.
  bool assignHandles = true;
  // Stubs made without a handle, in order, some given one since: assigning the missing
  // ones need not look through a big drawing's every stub.
  std::vector<AcDbStub*> withoutHandles;
  cad::db::SpatialIndex spatial;
  std::vector<AcDbObjectId> changed;  // each stub once: its changeNoted flag says so
  // Starts false in a database made without the default drawing; hostClearChangedObjects turns it
  // on.
  bool recordChanges = true;
  // Last: it holds objects taken out of the database, and unregisters before the rest goes.
  std::unique_ptr<cad::db::UndoLog> undo;
};

AcDbFileAttachment::~AcDbFileAttachment() = default;

AcDbEntity* AcDbFileAttachment::hostMakeEntity(Adesk::UInt32, AcDbObjectId&) { return nullptr; }

Acad::ErrorStatus AcDbFileAttachment::hostExtentsOf(Adesk::UInt32, AcDbExtents&) {
  return Acad::eInvalidExtents;
}

// The lists still get one entry per record, all null, because hostMakeAhead indexes both by
// record.
void AcDbFileAttachment::hostMakeEntities(const std::vector<Adesk::UInt32>& records,
                                          std::vector<AcDbEntity*>& made,
                                          std::vector<AcDbObjectId>& owners) {
  made.assign(records.size(), nullptr);
  owners.assign(records.size(), AcDbObjectId());
}

// Not-a-number fills the box because this base class knows none; no real coordinate can be
// mistaken for it.
void AcDbFileAttachment::hostRoughBoxOf(Adesk::UInt32, float box[4]) {
  std::fill(box, box + 4, std::numeric_limits<float>::quiet_NaN());
}

AcDbObject* AcDbStub::makeObject() { return database->hostMakeObject(this); }

namespace {

template <class Record>
AcDbObjectId AddRecord(AcDbObjectId tableId, const ACHAR* name) {
  AcDbSymbolTable* table = nullptr;
  acdbOpenObject(table, tableId, AcDb::kForWrite);
  auto* rec = new Record;
  rec->setName(name);
  AcDbObjectId id;
  table->add(id, rec);
  // Closed, not deleted: once added, the record belongs to the database, whose destructor frees
  // it.
  rec->close();
  table->close();
  return id;
}

template <class Table>
AcDbObjectId AddTable(AcDbDatabase& db) {
  AcDbObjectId id;
  auto* table = new Table;
  db.addAcDbObject(id, table);
  table->close();
  return id;
}

}  // namespace

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : m_impl(std::make_unique<Impl>()) {
  // Must exist before the tables are added, since hostNewStub reports each new object to it.
  m_impl->undo = std::make_unique<cad::db::UndoLog>(*this);
  // Without the default drawing, the tables and records below get no handles yet; setObjectHandle
  // or assignMissingHandles can give them some later.
  m_impl->assignHandles = buildDefaultDrawing;
  m_impl->recordChanges = buildDefaultDrawing;
  // The tables come before their records, because AddRecord opens the table by its id.
  m_blockTable = AddTable<AcDbBlockTable>(*this);
  m_layerTable = AddTable<AcDbLayerTable>(*this);
  m_textStyleTable = AddTable<AcDbTextStyleTable>(*this);
  m_modelSpace = AddRecord<AcDbBlockTableRecord>(m_blockTable, ACDB_MODEL_SPACE);
  m_paperSpace = AddRecord<AcDbBlockTableRecord>(m_blockTable, ACDB_PAPER_SPACE);
  m_layerZero = AddRecord<AcDbLayerTableRecord>(m_layerTable, L"0");
  m_clayer = m_layerZero;
  m_textstyle = AddRecord<AcDbTextStyleTableRecord>(m_textStyleTable, L"Standard");
  m_impl->assignHandles = true;
  // Building the basic contents does not count as a change to the drawing.
  m_changeCount = 0;
}

AcDbDatabase::~AcDbDatabase() {
  // The services must not keep pointing at a database that is going away.
  if (acdbHostApplicationServices()->workingDatabase() == this) {
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }
  for (AcDbStub& stub : m_impl->stubs) {
    // Entities never built have no object, and deleting null does nothing. The pointer is cleared
    // at once, so no stub leads to a deleted object while the rest are destroyed.
    delete stub.madeObject();
    stub.setObject(nullptr);
  }
}

Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& pTable, AcDb::OpenMode mode) {
  return acdbOpenObject(pTable, m_blockTable, mode);
}

Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& pTable, AcDb::OpenMode mode) {
  return acdbOpenObject(pTable, m_layerTable, mode);
}

Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& pTable,
                                                  AcDb::OpenMode mode) {
  return acdbOpenObject(pTable, m_textStyleTable, mode);
}

void AcDbDatabase::setTilemode(bool tilemode) {
  if (tilemode == m_tilemode) return;
  m_tilemode = tilemode;
  hostChanged();
}

Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layer) {
  if (layer.database() != this || layer.objectClass() != AcDbLayerTableRecord::desc() ||
      layer.isErased()) {
    return Acad::eInvalidInput;
  }
  m_clayer = layer;
  hostChanged();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setTextstyle(AcDbObjectId style) {
  if (style.database() != this || style.objectClass() != AcDbTextStyleTableRecord::desc() ||
      style.isErased()) {
    return Acad::eInvalidInput;
  }
  m_textstyle = style;
  hostChanged();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setTextsize(double size) {
  // Written as a negated comparison so that not-a-number fails too; isfinite then refuses
  // infinity.
  if (!(size > 0.0) || !std::isfinite(size)) return Acad::eInvalidInput;
  m_textsize = size;
  hostChanged();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setCeltscale(double scale) {
  if (!(scale > 0.0) || !std::isfinite(scale)) return Acad::eInvalidInput;
  m_celtscale = scale;
  hostChanged();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setLtscale(double scale) {
  if (!(scale > 0.0) || !std::isfinite(scale)) return Acad::eInvalidInput;
  m_ltscale = scale;
  hostChanged();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setHandseed(const AcDbHandle& seed) {
  // A seed at or below the highest handle could hand out a number already taken: with 0x2F as the
  // highest, 0x30 is the lowest seed accepted.
  if (seed.value() <= m_impl->maxHandle || seed.isNull()) return Acad::eInvalidInput;
  m_handseed = seed;
  hostChanged();
  return Acad::eOk;
}

AcDbStub* AcDbDatabase::NewStub(AcRxClass* cls, const AcDbHandle& handle, Acad::ErrorStatus& es) {
  AcDbHandle h = handle;
  // Tested before the stub is made, so a refused handle leaves the database as it was.
  if (!h.isNull() && m_impl->byHandle.Find(h.value()) != nullptr) {
    es = Acad::eDuplicateHandle;
    return nullptr;
  }
  if (h.isNull() && m_impl->assignHandles) h = m_handseed;
  AcDbStub& stub = m_impl->stubs.emplace_back();
  stub.database = this;
  stub.setObjectClass(cls);
  stub.handle = h;
  if (h.isNull()) m_impl->withoutHandles.push_back(&stub);
  if (!h.isNull()) {
    m_impl->byHandle.Insert(h.value(), &stub);
    m_impl->maxHandle = std::max(m_impl->maxHandle, h.value());
    // Keeps the seed above a handle that was given: with seed 0x20, handle 0x50 moves it to 0x51,
    // while handle 0x10 leaves it alone.
    if (m_handseed.value() <= h.value()) m_handseed = h.value() + 1;
  }
  hostChanged();
  es = Acad::eOk;
  return &stub;
}

AcDbStub* AcDbDatabase::hostNewStub(AcDbObject* pObj, const AcDbHandle& handle,
                                    Acad::ErrorStatus& es) {
  AcDbStub* stub = NewStub(pObj->isA(), handle, es);
  if (stub == nullptr) return nullptr;
  // The object goes in before the log and the index are told, so they find it in the stub.
  stub->setObject(pObj);
  hostNoteChanged(stub);
  m_impl->undo->Appended(stub);
  m_impl->spatial.Changed(stub);
  return stub;
}

// Adds an entity to a block without building it: the stub remembers only the class, handle and
// file record number until the entity is needed.
Acad::ErrorStatus AcDbDatabase::hostAppendUnmade(AcDbBlockTableRecord* record, AcRxClass* cls,
                                                 const AcDbHandle& handle,
                                                 Adesk::UInt32 fileRecord) {
  Acad::ErrorStatus es = Acad::eOk;
  AcDbStub* stub = NewStub(cls, handle, es);
  if (stub == nullptr) return es;
  stub->setUnmade(fileRecord);
  record->hostEntityList().emplace_back(stub);
  record->assertWriteEnabled();
  m_impl->spatial.Changed(stub);
  return Acad::eOk;
}

// Returns the object, building it first if the stub is still unmade. When the attachment makes
// nothing, the stub stays unmade and a later call tries again.
AcDbObject* AcDbDatabase::hostMakeObject(AcDbStub* stub) {
  if (!stub->unmade() || m_attachment == nullptr) return stub->madeObject();
  AcDbObjectId owner;
  AcDbEntity* entity = m_attachment->hostMakeEntity(stub->unmadeRecord(), owner);
  if (entity == nullptr) return nullptr;
  entity->hostAttach(AcDbObjectId(stub), owner);
  stub->setObject(entity);
  return entity;
}

// Builds many entities through one call to the attachment. Null ids, ids of another database and
// entities already made are passed over.
void AcDbDatabase::hostMakeAhead(const std::vector<AcDbObjectId>& ids) {
  if (m_attachment == nullptr) return;
  std::vector<AcDbStub*> stubs;
  std::vector<Adesk::UInt32> records;
  for (AcDbObjectId id : ids) {
    AcDbStub* stub = id.stub();
    if (stub == nullptr || stub->database != this || !stub->unmade()) continue;
    stubs.push_back(stub);
    records.push_back(stub->unmadeRecord());
  }
  if (records.empty()) return;
  std::vector<AcDbEntity*> made;
  std::vector<AcDbObjectId> owners;
  m_attachment->hostMakeEntities(records, made, owners);
  // stubs, made and owners share one index, the order in which the records were gathered.
  for (std::size_t i = 0; i < stubs.size(); ++i) {
    if (made[i] == nullptr) continue;
    // An id listed twice is made once.
    if (!stubs[i]->unmade()) {
      // Both copies were made because the stub was still unmade while the list was gathered. The
      // second has no stub to hold it and must be freed here.
      delete made[i];
      continue;
    }
    made[i]->hostAttach(AcDbObjectId(stubs[i]), owners[i]);
    stubs[i]->setObject(made[i]);
  }
}

cad::db::UndoLog& AcDbDatabase::hostUndoLog() const { return *m_impl->undo; }

cad::db::SpatialIndex& AcDbDatabase::hostSpatialIndex() const { return m_impl->spatial; }

Adesk::UInt64 AcDbDatabase::hostMaxHandle() const { return m_impl->maxHandle; }

void AcDbDatabase::hostSetMaxHandle(Adesk::UInt64 handle) { m_impl->maxHandle = handle; }

// Changes only the lookup: the stub keeps its handle, so one taken out can be put back under the
// same number.
void AcDbDatabase::hostIndexHandle(AcDbStub* stub, bool indexed) {
  if (stub->handle.isNull()) return;
  if (indexed) {
    m_impl->byHandle.Insert(stub->handle.value(), stub);
  } else {
    m_impl->byHandle.Erase(stub->handle.value());
  }
}

Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& retId, bool createIfNotFound,
                                                const AcDbHandle& objHandle, Adesk::UInt32) const {
  retId = AcDbObjectId();
  if (objHandle.isNull()) return Acad::eNullHandle;
  AcDbStub* stub = m_impl->byHandle.Find(objHandle.value());
  // No object is ever created here; createIfNotFound only changes which error comes back.
  if (stub == nullptr) return createIfNotFound ? Acad::eNotImplementedYet : Acad::eUnknownHandle;
  retId = AcDbObjectId(stub);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setObjectHandle(AcDbObjectId id, const AcDbHandle& handle) {
  if (id.isNull()) return Acad::eNullObjectId;
  if (id.database() != this) return Acad::eWrongDatabase;
  if (handle.isNull()) return Acad::eNullHandle;
  AcDbStub* stub = id.stub();
  // Must precede the duplicate test, which would otherwise find this very stub and refuse its own
  // handle.
  if (stub->handle == handle) return Acad::eOk;
  if (m_impl->byHandle.Find(handle.value()) != nullptr) return Acad::eDuplicateHandle;
  // The old number leaves the map first, or it would go on finding this stub.
  if (!stub->handle.isNull()) m_impl->byHandle.Erase(stub->handle.value());
  stub->handle = handle;
  m_impl->byHandle.Insert(handle.value(), stub);
  m_impl->maxHandle = std::max(m_impl->maxHandle, handle.value());
  if (m_handseed.value() <= handle.value()) m_handseed = handle.value() + 1;
  m_impl->spatial.HandlesChanged();
  hostChanged();
  return Acad::eOk;
}

void AcDbDatabase::assignMissingHandles() {
  for (AcDbStub* stub : m_impl->withoutHandles) {
    // The stub may have been given a handle since it was listed; a second one would leave the
    // first behind in the map.
    if (!stub->handle.isNull()) continue;
    // Numbers run on from the seed: with seed 0x40, three stubs get 0x40, 0x41 and 0x42, and the
    // seed ends at 0x43.
    stub->handle = m_handseed;
    m_impl->byHandle.Insert(stub->handle.value(), stub);
    m_impl->maxHandle = std::max(m_impl->maxHandle, stub->handle.value());
    m_handseed = stub->handle.value() + 1;
    m_impl->spatial.HandlesChanged();
    hostChanged();
  }
  // Swapping with an empty vector also frees the memory, which clear would keep.
  std::vector<AcDbStub*>().swap(m_impl->withoutHandles);
}

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* pObj,
                                              AcDbObjectId ownerId) {
  id = AcDbObjectId();
  if (pObj == nullptr) return Acad::eNullObjectPointer;
  if (!pObj->objectId().isNull()) return Acad::eAlreadyInDb;
  // Symbol table records come in through their table, as in AddRecord, and entities through a
  // block, so that the container lists them.
  if (pObj->isKindOf(AcDbEntity::desc()) || pObj->isKindOf(AcDbSymbolTableRecord::desc())) {
    return Acad::eInvalidInput;
  }
  if (!ownerId.isNull() && ownerId.database() != this) return Acad::eWrongDatabase;
  Acad::ErrorStatus es = Acad::eOk;
  AcDbStub* stub = hostNewStub(pObj, pObj->presetHandleValue(), es);
  // On failure no stub holds the object, and it still belongs to the caller.
  if (stub == nullptr) return es;
  id = AcDbObjectId(stub);
  pObj->hostAttach(id, ownerId);
  // The caller gets the object open for writing and must close it, as AddTable does.
  pObj->hostSetOpen(AcDb::kForWrite, 0);
  return Acad::eOk;
}

std::vector<AcDbOpenObjectInfo> AcDbDatabase::openObjects() const {
  std::vector<AcDbOpenObjectInfo> open;
  // Spares the walk over all stubs when nothing is open.
  if (m_openCount == 0) return open;
  for (AcDbStub& stub : m_impl->stubs) {
    // Asks for the made object only, so looking for open objects does not build entities from the
    // file.
    const AcDbObject* obj = stub.madeObject();
    if (obj == nullptr || obj->openMode() == AcDb::kNotOpen) continue;
    open.push_back({AcDbObjectId(&stub), stub.handle, stub.objectClass()->name(), obj->openMode(),
                    obj->hostReaders()});
  }
  std::sort(open.begin(), open.end(),
            [](const AcDbOpenObjectInfo& a, const AcDbOpenObjectInfo& b) { return a.id < b.id; });
  return open;
}

void AcDbDatabase::hostNoteChanged(AcDbStub* stub) {
  if (!m_impl->recordChanges || stub->changeNoted()) return;
  // The flag and the list entry go together: a flag without an entry would lose later changes to
  // this object.
  stub->setChangeNoted(true);
  m_impl->changed.emplace_back(stub);
}

const std::vector<AcDbObjectId>& AcDbDatabase::hostChangedObjects() const {
  return m_impl->changed;
}

// For a loop over the changed objects: fetches the stub 32 places ahead, then the object of the
// stub 16 ahead, and returns the object 8 ahead, or null past the end. With 20 entries and i = 0,
// the first step is skipped, object 16 is fetched and object 8 returned.
const AcDbObject* AcDbDatabase::hostPrefetchChanged(std::size_t i) const {
  const std::vector<AcDbObjectId>& changed = m_impl->changed;
  if (i + 32 < changed.size()) __builtin_prefetch(changed[i + 32].stub());
  if (i + 16 < changed.size()) __builtin_prefetch(changed[i + 16].stub()->madeObject());
  return i + 8 < changed.size() ? changed[i + 8].stub()->madeObject() : nullptr;
}

const AcDbObject* AcDbDatabase::hostChangedObject(std::size_t i) const {
  return m_impl->changed[i].stub()->madeObject();
}

void AcDbDatabase::hostClearChangedObjects() {
  // The flags must be cleared while the list still tells which stubs carry one.
  for (AcDbObjectId id : m_impl->changed) id.stub()->setChangeNoted(false);
  std::vector<AcDbObjectId>().swap(m_impl->changed);
  m_impl->recordChanges = true;
}

std::size_t AcDbDatabase::objectCount() const { return m_impl->stubs.size(); }

void AcDbDatabase::reserveObjects(std::size_t n) {
  // Room is asked for by handle value, not by object count, since new handles run upward from the
  // seed: seed 0x100 and n = 50 ask for 306.
  m_impl->byHandle.Reserve(m_handseed.value() + n);
}

// Takes ownership and destroys the attachment held before. Stubs still unmade keep their record
// numbers, so the new one must be able to read them.
void AcDbDatabase::setFileAttachment(std::unique_ptr<AcDbFileAttachment> attachment) {
  m_attachment = std::move(attachment);
}

AcDbHostApplicationServices* acdbHostApplicationServices() {
  // Made at the first call and shared by all callers, so the working database set through it is
  // the same everywhere.
  static AcDbHostApplicationServices s_services;
  return &s_services;
}
