/*
 * Keeps the named records of a drawing database (blocks, layers and text styles) and the entity
 * list of each block. A table holds its records twice: m_records keeps them in the order they were
 * added, for the iterators and the search for erased names, while m_byName maps the folded name to
 * the id for lookups. Both must change together, which is why setName hands a rename on to the
 * owning table. Records enter through add and entities through appendAcDbEntity; both run their
 * checks, get a stub from the database, attach the object to its id and owner, and put the id in
 * the list. Iterators walk those id lists by position and leave out erased ids when asked to.
 */
#include "cad/sdk/AcDbSymbolTable.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "cad/db/SpatialIndex.h"
#include "cad/db/Stub.h"
#include "cad/db/UndoLog.h"
#include "cad/sdk/AcDbBlockReference.h"
#include "cad/sdk/AcDbDatabase.h"
#include "cad/sdk/AcDbEntity.h"
#include "cad/sdk/AcDbText.h"

namespace {

// Characters no symbol name may hold; block names may start with "*" (the spaces and
// anonymous blocks).
bool IsValidName(const std::wstring& name, bool isBlock) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const wchar_t c = name[i];
    // Control characters are refused, so a tab or line break cannot get into a name.
    if (c < 0x20) return false;
    // The star passes only as the first character of a block name: "*U1" is valid for a block but
    // not for a layer, and "A*1" is valid for neither.
    if (c == L'*' && isBlock && i == 0) continue;
    if (std::wstring_view(L"<>/\\\":;?*|,=`").find(c) != std::wstring_view::npos) return false;
  }
  return true;
}

// Tells which records may not be renamed: the two space blocks and layer "0". A record without a
// database is never special, so a new one can be given its name freely before it is added.
bool IsSpecialRecord(const AcDbSymbolTableRecord* rec) {
  const AcDbDatabase* db = rec->database();
  if (db == nullptr) return false;
  const AcDbObjectId id = rec->objectId();
  // The spaces are known by their ids, so the answer does not depend on how their names are
  // spelled.
  if (id == db->modelSpaceId() || id == db->paperSpaceId()) return true;
  return rec->isKindOf(AcDbLayerTableRecord::desc()) && rec->name() == L"0";
}

}  // namespace

CAD_DB_DEFINE_CLASS(AcDbSymbolTableRecord, AcDbObject, L"")
CAD_DB_DEFINE_CLASS(AcDbSymbolTable, AcDbObject, L"")
CAD_DB_DEFINE_CLASS(AcDbBlockTableRecord, AcDbSymbolTableRecord, L"BLOCK_RECORD")
CAD_DB_DEFINE_CLASS(AcDbBlockTable, AcDbSymbolTable, L"TABLE")
CAD_DB_DEFINE_CLASS(AcDbLayerTableRecord, AcDbSymbolTableRecord, L"LAYER")
CAD_DB_DEFINE_CLASS(AcDbLayerTable, AcDbSymbolTable, L"TABLE")
CAD_DB_DEFINE_CLASS(AcDbTextStyleTableRecord, AcDbSymbolTableRecord, L"STYLE")
CAD_DB_DEFINE_CLASS(AcDbTextStyleTable, AcDbSymbolTable, L"TABLE")
CAD_DB_DEFINE_COPY(AcDbBlockTableRecord)
CAD_DB_DEFINE_COPY(AcDbBlockTable)
CAD_DB_DEFINE_COPY(AcDbLayerTableRecord)
CAD_DB_DEFINE_COPY(AcDbLayerTable)
CAD_DB_DEFINE_COPY(AcDbTextStyleTableRecord)
CAD_DB_DEFINE_COPY(AcDbTextStyleTable)

// The entity list belongs to the slot: a copy starts without one and takes the slot's.
AcDbBlockTableRecord::AcDbBlockTableRecord(const AcDbBlockTableRecord& other)
    : AcDbSymbolTableRecord(other), m_origin(other.m_origin) {}

// Swaps the lists instead of copying them, so the replaced record ends up with the list this one
// had and no id stands in both. If the replaced object is no block record, the cast gives null and
// this list stays as it is.
void AcDbBlockTableRecord::hostTakeOver(AcDbObject& replaced) {
  AcDbSymbolTableRecord::hostTakeOver(replaced);
  if (auto* record = AcDbBlockTableRecord::cast(&replaced)) m_entities.swap(record->m_entities);
}

AcDbSymbolTableRecord::~AcDbSymbolTableRecord() = default;

// The pointer leads into m_name itself. It is good only until the record is renamed or destroyed,
// so a caller that needs the name longer must copy it.
Acad::ErrorStatus AcDbSymbolTableRecord::getName(const ACHAR*& pName) const {
  pName = m_name.c_str();
  return Acad::eOk;
}

// Runs every check that can refuse the name before anything changes, so on an error the record and
// the table's index are as they were. A record that is in no table is checked only for valid
// characters; whether its name is already taken is settled later by add.
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* pName) {
  if (pName == nullptr) return Acad::eInvalidInput;
  const std::wstring name(pName);
  if (!IsValidName(name, isKindOf(AcDbBlockTableRecord::desc()))) return Acad::eInvalidInput;
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) return es;
  auto* table = cad::db::PeekAs<AcDbSymbolTable>(ownerId());
  if (table != nullptr) {
    // The names are compared folded, so even a special record may take another spelling that folds
    // to the same key.
    if (IsSpecialRecord(this) && cad::db::FoldName(name) != cad::db::FoldName(m_name)) {
      return Acad::eInvalidInput;
    }
    // Finding this record itself is no conflict. That happens when the new name folds to the same
    // key as the old one.
    const AcDbObjectId other = table->hostFind(name);
    if (!other.isNull() && other != objectId()) return Acad::eDuplicateKey;
  }
  assertWriteEnabled();
  // The index is still keyed by the old name, so a copy has to outlive the assignment for
  // hostRename to find that key.
  const std::wstring old = m_name;
  m_name = name;
  if (table != nullptr) table->hostRename(this, old);
  return Acad::eOk;
}

AcDbSymbolTable::~AcDbSymbolTable() = default;

// Gives a null id when the name is not in the index. An erased record counts as not found even
// though its id is still in m_records.
AcDbObjectId AcDbSymbolTable::hostFind(const std::wstring& name) const {
  const auto it = m_byName.find(cad::db::FoldName(name));
  return it != m_byName.end() ? it->second : AcDbObjectId();
}

// Moves the index key after the record has already taken its new name, so the old one has to be
// passed in. The undo log is told first, while the index is still unchanged.
void AcDbSymbolTable::hostRename(AcDbSymbolTableRecord* pRec, const std::wstring& oldName) {
  if (AcDbDatabase* db = database()) db->hostUndoLog().BeforeWrite(objectId().stub());
  const auto it = m_byName.find(cad::db::FoldName(oldName));
  // The key goes only if it leads to this record. An erased record "A" may share its name with a
  // live "A" added later, and renaming the erased one must not take the live one out of the index.
  if (it != m_byName.end() && it->second == pRec->objectId()) m_byName.erase(it);
  // An erased record gets no new key, so lookups by name keep passing it over.
  if (!pRec->isErased()) m_byName.emplace(cad::db::FoldName(pRec->name()), pRec->objectId());
}

// Asks the index first, so a live record wins over an erased one of the same name even with
// getErased set. Only when that fails are the records walked, from the back because add appends
// there. The id is null on every error return.
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& recordId,
                                         bool getErased) const {
  recordId = AcDbObjectId();
  if (name == nullptr) return Acad::eInvalidInput;
  recordId = hostFind(name);
  if (recordId.isNull() && getErased) {
    // Erased records are out of the name index; the newest of that name is found.
    const std::wstring key = cad::db::FoldName(name);
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
      const auto* rec = cad::db::PeekAs<AcDbSymbolTableRecord>(*it);
      if (rec != nullptr && cad::db::FoldName(rec->name()) == key) {
        recordId = *it;
        break;
      }
    }
  }
  return recordId.isNull() ? Acad::eKeyNotFound : Acad::eOk;
}

// Finds the id with the other overload, then opens the object. With openErased set, an erased
// record can be both found and opened.
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& pRec,
                                         AcDb::OpenMode mode, bool openErased) const {
  pRec = nullptr;
  AcDbObjectId id;
  if (const Acad::ErrorStatus es = getAt(name, id, openErased); es != Acad::eOk) return es;
  AcDbObject* obj = nullptr;
  // Passing recordClass() ties the open to the table's own kind of record, which the typed getAt
  // methods of the derived tables count on when they cast.
  const Acad::ErrorStatus es = acdbOpenAcDbObject(obj, id, mode, recordClass(), openErased);
  pRec = static_cast<AcDbSymbolTableRecord*>(obj);
  return es;
}

bool AcDbSymbolTable::has(const ACHAR* name) const {
  return name != nullptr && !hostFind(name).isNull();
}

// Asks the record for its owner instead of searching m_records, so the cost does not grow with the
// table. An id of another kind of object, or of a record in another table, gives false.
bool AcDbSymbolTable::has(AcDbObjectId id) const {
  const auto* rec = cad::db::PeekAs<AcDbSymbolTableRecord>(id);
  return rec != nullptr && !id.isErased() && rec->ownerId() == objectId();
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* pRec) {
  AcDbObjectId id;
  return add(id, pRec);
}

// Every refusal comes before the table changes, and recordId is null on each of them. On success
// the record is attached to this table and left open for write, so the caller still has to close
// it.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& recordId, AcDbSymbolTableRecord* pRec) {
  recordId = AcDbObjectId();
  if (pRec == nullptr) return Acad::eNullObjectPointer;
  // A record that already has an id belongs to a database. Adding it again would put one object
  // under two ids.
  if (!pRec->objectId().isNull()) return Acad::eAlreadyInDb;
  AcDbDatabase* db = database();
  if (db == nullptr) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // Keeps each table to one kind of record; the static casts in the derived getAt methods rest on
  // this.
  if (!pRec->isKindOf(recordClass())) return Acad::eNotThatKindOfClass;
  if (!IsValidName(pRec->name(), pRec->isKindOf(AcDbBlockTableRecord::desc())))
    return Acad::eInvalidInput;
  // Only names in the index count as taken, so the name of an erased record can be used again.
  if (!hostFind(pRec->name()).isNull()) return Acad::eDuplicateKey;
  Acad::ErrorStatus es = Acad::eOk;
  // The last step that can fail, with the reason left in es. It comes before the list and the
  // index are touched, so a handle that cannot be given leaves no half-added record.
  AcDbStub* stub = db->hostNewStub(pRec, pRec->presetHandleValue(), es);
  if (stub == nullptr) return es;
  recordId = AcDbObjectId(stub);
  pRec->hostAttach(recordId, objectId());
  pRec->hostSetOpen(AcDb::kForWrite, 0);
  assertWriteEnabled();
  m_records.push_back(recordId);
  m_byName.emplace(cad::db::FoldName(pRec->name()), recordId);
  return Acad::eOk;
}

// The caller deletes the iterator. It reads the ids from this table as it goes, so the table has
// to outlive it.
Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& pIterator,
                                               bool atBeginning, bool skipDeleted) const {
  pIterator = new AcDbSymbolTableIterator(this, atBeginning, skipDeleted);
  return Acad::eOk;
}

AcDbSymbolTableIterator::AcDbSymbolTableIterator(const AcDbSymbolTable* table, bool atBeginning,
                                                 bool skipDeleted)
    : m_table(table) {
  start(atBeginning, skipDeleted);
}

// Moves on from erased ids in the direction of travel and stops at the first live one. The list
// size serves as the end mark in both directions: m_pos is unsigned and cannot go below 0, so
// going back from 0 jumps to the size.
void AcDbSymbolTableIterator::skip(bool forward, bool skipDeleted) {
  const auto& ids = m_table->recordIds();
  while (skipDeleted && m_pos < ids.size() && ids[m_pos].isErased()) {
    m_pos = forward ? m_pos + 1 : (m_pos == 0 ? ids.size() : m_pos - 1);
  }
}

void AcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
  const std::size_t n = m_table->recordIds().size();
  // With an empty list n - 1 would wrap round to a huge number, so the position is 0, which done()
  // already takes as the end.
  m_pos = atBeginning ? 0 : (n == 0 ? 0 : n - 1);
  skip(atBeginning, skipDeleted);
}

// The size is read afresh on each call. An iterator that stood at the end of two records is no
// longer done once a third has been added.
bool AcDbSymbolTableIterator::done() const { return m_pos >= m_table->recordIds().size(); }

void AcDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
  if (done()) return;
  // Take three live ids and go backward: the positions run 2, 1, 0 and then 3, which is the size,
  // so done() turns true.
  m_pos = forward ? m_pos + 1 : (m_pos == 0 ? m_table->recordIds().size() : m_pos - 1);
  skip(forward, skipDeleted);
}

// At the end the caller's id is left untouched, so the status has to be looked at before the id is
// used.
Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
  if (done()) return Acad::eInvalidIndex;
  id = m_table->recordIds()[m_pos];
  return Acad::eOk;
}

// An iterator made with skipDeleted false can stand on an erased record; openErased must then be
// true for the open to succeed.
Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& pRec,
                                                     AcDb::OpenMode mode, bool openErased) const {
  pRec = nullptr;
  AcDbObjectId id;
  if (const Acad::ErrorStatus es = getRecordId(id); es != Acad::eOk) return es;
  AcDbObject* obj = nullptr;
  const Acad::ErrorStatus es =
      acdbOpenAcDbObject(obj, id, mode, AcDbSymbolTableRecord::desc(), openErased);
  pRec = static_cast<AcDbSymbolTableRecord*>(obj);
  return es;
}

AcDbBlockTableRecord::AcDbBlockTableRecord() = default;
AcDbBlockTableRecord::~AcDbBlockTableRecord() = default;

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* pEntity) {
  AcDbObjectId id;
  return appendAcDbEntity(id, pEntity);
}

// Works out layer and style first but writes them to the entity only once the stub exists. A
// failure on the way leaves the entity as the caller passed it, still without an id.
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* pEntity) {
  id = AcDbObjectId();
  if (pEntity == nullptr) return Acad::eNullEntityPointer;
  if (!pEntity->objectId().isNull()) return Acad::eAlreadyInDb;
  AcDbDatabase* db = database();
  if (db == nullptr) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // An entity added to an erased block would have an owner that is itself erased.
  if (objectId().isErased()) return Acad::eWasErased;
  // Properties that name records of another database (or none) are settled before the
  // entity joins: layer and text style by name, else the defaults.
  AcDbObjectId layer = pEntity->layerId();
  if (layer.isNull()) {
    layer = db->layerZeroId();
  } else if (layer.database() != db || layer.isErased()) {
    const auto* layers = cad::db::PeekAs<AcDbSymbolTable>(db->layerTableId());
    const AcDbObjectId byName =
        layers != nullptr ? layers->hostFind(pEntity->layer()) : AcDbObjectId();
    layer = byName.isNull() ? db->layerZeroId() : byName;
  }
  AcDbText* text = AcDbText::cast(pEntity);
  AcDbObjectId style;
  if (text != nullptr) {
    style = text->textStyle();
    if (style.isNull() || style.database() != db || style.isErased()) {
      const auto* styles = cad::db::PeekAs<AcDbSymbolTable>(db->textStyleTableId());
      // The name is read from the record the old id leads to, which may lie in the other database.
      // With no such record there is no name to look for, and the default style is taken.
      const auto* old = cad::db::PeekAs<AcDbSymbolTableRecord>(style);
      const AcDbObjectId byName =
          old != nullptr && styles != nullptr ? styles->hostFind(old->name()) : AcDbObjectId();
      style = byName.isNull() ? db->textstyle() : byName;
    }
  }
  Acad::ErrorStatus es = Acad::eOk;
  AcDbStub* stub = db->hostNewStub(pEntity, pEntity->presetHandleValue(), es);
  if (stub == nullptr) return es;
  // Setters run only where the value differs, so an entity that already fits is not marked as
  // changed.
  if (layer != pEntity->layerId()) pEntity->setLayer(layer);
  if (text != nullptr && style != text->textStyle()) text->setTextStyle(style);
  id = AcDbObjectId(stub);
  pEntity->hostAttach(id, objectId());
  pEntity->hostSetOpen(AcDb::kForWrite, 0);
  // A new entity goes to the end of the list, whose order moveInDrawOrder can change later.
  m_entities.push_back(id);
  assertWriteEnabled();
  return Acad::eOk;
}

// The caller deletes the iterator, and this record has to outlive it because the entity ids are
// read from it at each step.
Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& pIterator,
                                                    bool atBeginning, bool skipDeleted) const {
  pIterator = new AcDbBlockTableRecordIterator(this, atBeginning, skipDeleted);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setOrigin(const AcGePoint3d& origin) {
  CAD_DB_CHECK_WRITE();
  m_origin = origin;
  return Acad::eOk;
}

// True only for the model space and paper space blocks; a record without a database is never a
// layout.
bool AcDbBlockTableRecord::isLayout() const {
  const AcDbDatabase* db = database();
  return db != nullptr && (objectId() == db->modelSpaceId() || objectId() == db->paperSpaceId());
}

// Moves entities from other blocks of the same database to the end of this one, in the order
// given. All ids are checked before the first change, so one bad id means that nothing moves.
Acad::ErrorStatus AcDbBlockTableRecord::assumeOwnershipOf(
    const std::vector<AcDbObjectId>& entitiesToMove) {
  AcDbDatabase* db = database();
  if (db == nullptr) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // Serves twice: it finds ids given more than once, and later it tells which ids to take out of
  // the old owners' lists.
  std::unordered_set<AcDbObjectId> moving;
  for (const AcDbObjectId id : entitiesToMove) {
    if (id.isNull()) return Acad::eNullObjectId;
    if (id.database() != db) return Acad::eWrongDatabase;
    const auto* entity = cad::db::PeekAs<AcDbEntity>(id);
    if (entity == nullptr) return Acad::eNotThatKindOfClass;
    if (id.isErased()) return Acad::eWasErased;
    // Without this test an entity already here, or one given twice, would stand in m_entities two
    // times.
    if (entity->ownerId() == objectId() || !moving.insert(id).second) return Acad::eInvalidInput;
    const auto* ref = AcDbBlockReference::cast(entity);
    // A reference to this block placed inside it would make the block contain itself, and drawing
    // it would never end.
    if (ref != nullptr && ref->blockTableRecord() == objectId()) return Acad::eSelfReference;
  }
  // Collected before the owners are overwritten below, as afterwards the old ones could not be
  // told. A set is used so that each old list is filtered just once.
  std::unordered_set<AcDbObjectId> oldOwners;
  for (const AcDbObjectId id : entitiesToMove) oldOwners.insert(cad::db::Peek(id)->ownerId());
  cad::db::UndoLog& undo = db->hostUndoLog();
  cad::db::SpatialIndex& index = db->hostSpatialIndex();
  // The undo log is told of each list before it changes, because afterwards the old order would be
  // gone.
  undo.BeforeEntityList(objectId().stub());
  for (const AcDbObjectId ownerId : oldOwners) {
    if (auto* owner = cad::db::PeekAs<AcDbBlockTableRecord>(ownerId)) {
      undo.BeforeWrite(ownerId.stub());
      undo.BeforeEntityList(ownerId.stub());
      index.ListChanged(ownerId.stub());
      // One pass takes out all moving ids and keeps the order of the rest. Moving 500 entities
      // from a list of 10000 takes 10000 set lookups, not 500 searches.
      std::erase_if(owner->m_entities,
                    [&](const AcDbObjectId id) { return moving.count(id) != 0; });
      owner->assertWriteEnabled();
    }
  }
  assertWriteEnabled();
  for (const AcDbObjectId id : entitiesToMove) {
    AcDbObject* entity = cad::db::Peek(id);
    // The undo log is told while the entity still names its old owner, so these calls must stay
    // ahead of hostSetOwner.
    undo.BeforeWrite(id.stub());
    undo.BeforeOwnerChange(id.stub());
    index.Changed(id.stub());
    entity->hostSetOwner(objectId());
    entity->assertWriteEnabled();
    m_entities.push_back(id);
  }
  return Acad::eOk;
}

// Moves one entity within the list. The index counts positions as they are before the move: the
// entity lands in front of the one now at that index, and an index equal to the size means the
// end.
Acad::ErrorStatus AcDbBlockTableRecord::moveInDrawOrder(AcDbObjectId id, std::size_t index) {
  std::size_t from = 0;
  while (from < m_entities.size() && m_entities[from] != id) ++from;
  if (from == m_entities.size()) return Acad::eKeyNotFound;
  if (index > m_entities.size()) return Acad::eInvalidIndex;
  CAD_DB_CHECK_WRITE();
  if (AcDbDatabase* db = database()) {
    db->hostUndoLog().BeforeEntityList(objectId().stub());
    db->hostSpatialIndex().ListChanged(objectId().stub());
  }
  m_entities.erase(m_entities.begin() + static_cast<std::ptrdiff_t>(from));
  // Taking the entity out shifts later ones down by one. With A, B, C, D and A moved to index 3,
  // the list becomes B, C, D, the index becomes 2 and the result is B, C, A, D, with A just before
  // D as asked.
  if (index > from) --index;
  m_entities.insert(m_entities.begin() + static_cast<std::ptrdiff_t>(index), id);
  return Acad::eOk;
}

AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator(const AcDbBlockTableRecord* record,
                                                           bool atBeginning, bool skipDeleted)
    : m_record(record) {
  start(atBeginning, skipDeleted);
}

// Follows the same rule as the record iterator: erased entities keep their place in the list, and
// the list size marks the end in both directions.
void AcDbBlockTableRecordIterator::skip(bool forward, bool skipDeleted) {
  const auto& ids = m_record->entityIds();
  while (skipDeleted && m_pos < ids.size() && ids[m_pos].isErased()) {
    m_pos = forward ? m_pos + 1 : (m_pos == 0 ? ids.size() : m_pos - 1);
  }
}

void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
  const std::size_t n = m_record->entityIds().size();
  // An empty block starts at 0, which equals the size and so counts as done at once.
  m_pos = atBeginning ? 0 : (n == 0 ? 0 : n - 1);
  skip(atBeginning, skipDeleted);
}

bool AcDbBlockTableRecordIterator::done() const { return m_pos >= m_record->entityIds().size(); }

void AcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
  if (done()) return;
  m_pos = forward ? m_pos + 1 : (m_pos == 0 ? m_record->entityIds().size() : m_pos - 1);
  skip(forward, skipDeleted);
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& id) const {
  if (done()) return Acad::eInvalidIndex;
  id = m_record->entityIds()[m_pos];
  return Acad::eOk;
}

// With skipDeleted false the iterator can stop on an erased entity, which opens only if openErased
// is set. pEntity is null when the iterator is already at the end.
Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& pEntity, AcDb::OpenMode mode,
                                                          bool openErased) const {
  pEntity = nullptr;
  AcDbObjectId id;
  if (const Acad::ErrorStatus es = getEntityId(id); es != Acad::eOk) return es;
  return acdbOpenAcDbEntity(pEntity, id, mode, openErased);
}

AcDbBlockTable::AcDbBlockTable() = default;
AcDbBlockTable::~AcDbBlockTable() = default;
// This class decides what add accepts and what the base getAt opens, so it must match the type
// that the typed getAt below casts to.
AcRxClass* AcDbBlockTable::recordClass() const { return AcDbBlockTableRecord::desc(); }

// Leaves the lookup to the base class and only narrows the pointer. The static cast holds because
// the base opens the record as recordClass().
Acad::ErrorStatus AcDbBlockTable::getAt(const ACHAR* name, AcDbBlockTableRecord*& pRec,
                                        AcDb::OpenMode mode, bool openErased) const {
  AcDbSymbolTableRecord* rec = nullptr;
  const Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, rec, mode, openErased);
  pRec = static_cast<AcDbBlockTableRecord*>(rec);
  return es;
}

AcDbLayerTableRecord::AcDbLayerTableRecord() = default;
AcDbLayerTableRecord::~AcDbLayerTableRecord() = default;

Acad::ErrorStatus AcDbLayerTableRecord::setIsLocked(bool locked) {
  CAD_DB_CHECK_WRITE();
  m_locked = locked;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool frozen) {
  CAD_DB_CHECK_WRITE();
  m_frozen = frozen;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::setIsOff(bool off) {
  CAD_DB_CHECK_WRITE();
  m_off = off;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::setIsPlottable(bool plottable) {
  CAD_DB_CHECK_WRITE();
  m_plottable = plottable;
  return Acad::eOk;
}

// Accepts 1 to 255, so 0 and 256 are refused. The range is tested before write access, so a bad
// colour gives eInvalidInput even on a record open only for reading.
Acad::ErrorStatus AcDbLayerTableRecord::setColorIndex(Adesk::UInt16 color) {
  if (color < 1 || color > 255) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  m_colorIndex = color;
  return Acad::eOk;
}

// The linetype is kept by name, not by id. Neither null nor an empty name is accepted.
Acad::ErrorStatus AcDbLayerTableRecord::setLinetype(const ACHAR* name) {
  if (name == nullptr || *name == 0) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  m_linetype = name;
  return Acad::eOk;
}

// Both ends of the range are allowed: 211 passes and 212 does not.
Acad::ErrorStatus AcDbLayerTableRecord::setLineWeight(AcDb::LineWeight weight) {
  if (weight < AcDb::kLnWtByLwDefault || weight > 211) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  m_lineWeight = weight;
  return Acad::eOk;
}

AcDbLayerTable::AcDbLayerTable() = default;
AcDbLayerTable::~AcDbLayerTable() = default;
AcRxClass* AcDbLayerTable::recordClass() const { return AcDbLayerTableRecord::desc(); }

Acad::ErrorStatus AcDbLayerTable::getAt(const ACHAR* name, AcDbLayerTableRecord*& pRec,
                                        AcDb::OpenMode mode, bool openErased) const {
  AcDbSymbolTableRecord* rec = nullptr;
  const Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, rec, mode, openErased);
  pRec = static_cast<AcDbLayerTableRecord*>(rec);
  return es;
}

AcDbTextStyleTableRecord::AcDbTextStyleTableRecord() = default;
AcDbTextStyleTableRecord::~AcDbTextStyleTableRecord() = default;

// Unlike a linetype, the font file name may be empty; only null is refused.
Acad::ErrorStatus AcDbTextStyleTableRecord::setFileName(const ACHAR* name) {
  if (name == nullptr) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  m_fileName = name;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::setBigFontFileName(const ACHAR* name) {
  if (name == nullptr) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  m_bigFontFileName = name;
  return Acad::eOk;
}

// Zero is allowed. The test is written as a negated comparison so that NaN, for which every
// comparison is false, is refused too; isfinite then catches infinity.
Acad::ErrorStatus AcDbTextStyleTableRecord::setTextSize(double size) {
  if (!(size >= 0.0) || !std::isfinite(size)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  m_textSize = size;
  return Acad::eOk;
}

// Zero is refused here, unlike for the text size, because it would squeeze the characters to no
// width at all.
Acad::ErrorStatus AcDbTextStyleTableRecord::setXScale(double scale) {
  if (!(scale > 0.0) || !std::isfinite(scale)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  m_xScale = scale;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::setObliquingAngle(double angle) {
  if (!std::isfinite(angle)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  m_oblique = angle;
  return Acad::eOk;
}

AcDbTextStyleTable::AcDbTextStyleTable() = default;
AcDbTextStyleTable::~AcDbTextStyleTable() = default;
AcRxClass* AcDbTextStyleTable::recordClass() const { return AcDbTextStyleTableRecord::desc(); }

Acad::ErrorStatus AcDbTextStyleTable::getAt(const ACHAR* name, AcDbTextStyleTableRecord*& pRec,
                                            AcDb::OpenMode mode, bool openErased) const {
  AcDbSymbolTableRecord* rec = nullptr;
  const Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, rec, mode, openErased);
  pRec = static_cast<AcDbTextStyleTableRecord*>(rec);
  return es;
}
