/*
 * Controls access to database objects through ids, each leading to a stub that knows the object,
 * its handle, its database and its erased state. An object is opened by id for many readers or one
 * writer, changed, and then closed. Opening for write tells the undo log and the spatial index
 * before the caller gets the object, and closing completes the undo step. An object with no id is
 * outside any database and counts as open for everything. Erasing only flags the stub, so the
 * object can be brought back.
 */
#include "cad/sdk/AcDbObject.h"

#include <cwctype>
#include <new>

#include "cad/db/SpatialIndex.h"
#include "cad/db/Stub.h"
#include "cad/db/UndoLog.h"
#include "cad/sdk/AcDbDatabase.h"
#include "cad/sdk/AcDbEntity.h"
#include "cad/sdk/AcDbSymbolTable.h"

namespace {

constexpr Adesk::UInt16 kMaxReaders = 65535;

// Objects that are not entities, and entities whose layer record cannot be reached, count as
// unlocked.
bool OnLockedLayer(const AcDbObject* obj) {
  if (!obj->isKindOf(AcDbEntity::desc())) return false;
  const auto* layer =
      cad::db::PeekAs<AcDbLayerTableRecord>(static_cast<const AcDbEntity*>(obj)->layerId());
  return layer != nullptr && layer->isLocked();
}

}  // namespace

// Reads hexadecimal text: "1F" gives 1 * 16 + 15 = 31. The value is stored only after the whole
// text has been accepted, so null, empty, malformed or overlong text leaves m_value as it was
// initialised.
AcDbHandle::AcDbHandle(const ACHAR* hex) {
  if (hex == nullptr || *hex == 0) return;
  Adesk::UInt64 value = 0;
  int digits = 0;
  for (const ACHAR* p = hex; *p != 0; ++p) {
    int d;
    if (*p >= L'0' && *p <= L'9') {
      d = *p - L'0';
    } else if (*p >= L'a' && *p <= L'f') {
      d = *p - L'a' + 10;
    } else if (*p >= L'A' && *p <= L'F') {
      d = *p - L'A' + 10;
    } else {
      return;
    }
    // Leading zeros do not count as digits, so padded text is accepted at any length. Sixteen
    // significant digits fill the 64 bits, and a seventeenth would overflow.
    if (value == 0 && d == 0) continue;
    if (++digits > 16) return;
    value = value * 16 + static_cast<Adesk::UInt64>(d);
  }
  m_value = value;
}

bool AcDbHandle::getIntoAsciiBuffer(ACHAR* pBuf, std::size_t nBufLen) const {
  ACHAR digits[17];
  std::size_t n = 0;
  Adesk::UInt64 v = m_value;
  // Digits come out lowest first and are reversed below: 31 yields F, then 1, and is written as
  // "1F". The do-while makes zero come out as "0" instead of empty text.
  do {
    digits[n++] = L"0123456789ABCDEF"[v % 16];
    v /= 16;
  } while (v != 0);
  // The buffer needs room for the terminator as well, so 17 characters are enough for any handle.
  if (pBuf == nullptr || nBufLen < n + 1) return false;
  for (std::size_t i = 0; i < n; ++i) pBuf[i] = digits[n - 1 - i];
  pBuf[n] = 0;
  return true;
}

bool AcDbObjectId::isErased() const { return m_stub != nullptr && m_stub->erased(); }

AcDbHandle AcDbObjectId::handle() const {
  return m_stub != nullptr ? m_stub->handle : AcDbHandle();
}

AcDbDatabase* AcDbObjectId::database() const {
  return m_stub != nullptr ? m_stub->database : nullptr;
}

AcRxClass* AcDbObjectId::objectClass() const {
  return m_stub != nullptr ? m_stub->objectClass() : nullptr;
}

bool AcDbObjectId::operator<(const AcDbObjectId& id) const {
  const AcDbHandle a = handle();
  const AcDbHandle b = id.handle();
  if (a != b) return a < b;
  // Handles can repeat between databases, so the stub address breaks the tie and keeps such ids
  // distinct in ordered containers. std::less gives a total order even for unrelated pointers,
  // which the built-in operator does not promise.
  return std::less<const AcDbStub*>()(m_stub, id.m_stub);
}

CAD_DB_DEFINE_CLASS(AcDbObject, AcRxObject, L"")

AcDbObject::AcDbObject() = default;
AcDbObject::~AcDbObject() = default;

// The id and open mode are not copied, and of the flags only kModified is. A handle preset on a
// source that has no id is dropped, so two objects do not ask for the same one.
AcDbObject::AcDbObject(const AcDbObject& other)
    : AcGiDrawable(other),
      m_ownerOrPreset(other.m_id.isNull() ? 0 : other.m_ownerOrPreset),
      m_fileRecord(other.m_fileRecord),
      m_flags(other.m_flags & kModified) {}

AcDbObject* AcDbObject::hostCopy() const { return nullptr; }

void AcDbObject::hostTakeOver(AcDbObject& replaced) { m_fileRecord = replaced.m_fileRecord; }

void* AcDbObject::operator new(std::size_t size) { return ::operator new(size); }
void AcDbObject::operator delete(void* p) { ::operator delete(p); }

AcDbDatabase* AcDbObject::database() const { return m_id.database(); }

Acad::ErrorStatus AcDbObject::getAcDbHandle(AcDbHandle& handle) const {
  handle = m_id.handle();
  return Acad::eOk;
}

bool AcDbObject::isErased() const { return m_id.isErased(); }

bool AcDbObject::isReadEnabled() const { return m_id.isNull() || m_openMode != AcDb::kNotOpen; }

bool AcDbObject::isWriteEnabled() const { return m_id.isNull() || m_openMode == AcDb::kForWrite; }

Acad::ErrorStatus AcDbObject::checkWriteEnabled() const {
  return isWriteEnabled() ? Acad::eOk : Acad::eNotOpenForWrite;
}

// Despite its name this checks nothing: it marks the object modified and tells the database.
// Setters must call checkWriteEnabled first.
void AcDbObject::assertWriteEnabled() {
  m_flags |= kModified | kChangedInStep;
  if (AcDbDatabase* db = database()) {
    db->hostChanged();
    db->hostNoteChanged(m_id.stub());
  }
}

Acad::ErrorStatus AcDbObject::presetHandle(const AcDbHandle& handle) {
  if (!m_id.isNull()) return Acad::eAlreadyInDb;
  m_ownerOrPreset = handle.value();
  return Acad::eOk;
}

Adesk::Boolean AcDbObject::worldDraw(AcGiWorldDraw*) { return Adesk::kTrue; }

void AcDbObject::closeWrite() {}

void AcDbObject::hostAttach(AcDbObjectId id, AcDbObjectId ownerId) {
  m_id = id;
  hostSetOwner(ownerId);
}

void AcDbObject::hostSetOpen(AcDb::OpenMode mode, Adesk::UInt16 readers) {
  AcDbDatabase* db = m_id.isNull() ? nullptr : m_id.stub()->database;
  const bool wasOpen = m_openMode != AcDb::kNotOpen;
  const bool isOpen = mode != AcDb::kNotOpen;
  m_openMode = static_cast<Adesk::Int8>(mode);
  m_readers = readers;
  // The database hears only of changes between closed and open. Two opens for read followed by two
  // closes give one hostOpened and one hostClosed, which keeps the calls paired.
  if (db != nullptr && wasOpen != isOpen) {
    if (isOpen) {
      db->hostOpened();
    } else {
      db->hostClosed();
    }
  }
}

Acad::ErrorStatus AcDbObject::close() {
  if (m_id.isNull()) return Acad::eOk;
  switch (m_openMode) {
    case AcDb::kNotOpen:
      return Acad::eNotOpenForRead;
    case AcDb::kForWrite:
      // closeWrite runs while the object is still open for write, and before the undo log is told,
      // so whatever it changes is part of the finished write.
      closeWrite();
      if (hostUndoPending()) m_id.stub()->database->hostUndoLog().AfterWrite(m_id.stub());
      hostSetOpen(AcDb::kNotOpen, 0);
      return Acad::eOk;
    default:
      // Each reader closes once. With three readers the first two calls lower the count to 2 and
      // then 1, and the third closes the object.
      if (m_readers > 1) {
        hostSetOpen(static_cast<AcDb::OpenMode>(m_openMode),
                    static_cast<Adesk::UInt16>(m_readers - 1));
      } else {
        hostSetOpen(AcDb::kNotOpen, 0);
      }
      return Acad::eOk;
  }
}

Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  if (m_id.isNull()) return Acad::eNotInDatabase;
  if (m_openMode != AcDb::kForWrite) return Acad::eNotOpenForWrite;
  AcDbStub* stub = m_id.stub();
  if (stub->erased() == erasing) return erasing ? Acad::eWasErased : Acad::eWasNotErased;
  if (isKindOf(AcDbSymbolTableRecord::desc())) {
    auto* table = cad::db::PeekAs<AcDbSymbolTable>(ownerId());
    auto* rec = static_cast<AcDbSymbolTableRecord*>(this);
    const AcDbDatabase* db = database();
    if (erasing) {
      // Records the drawing depends on cannot be erased: model and paper space, the current layer
      // and text style, and any record named "0".
      if (m_id == db->modelSpaceId() || m_id == db->paperSpaceId() || m_id == db->clayer() ||
          m_id == db->textstyle() || cad::db::FoldName(rec->name()) == L"0") {
        return Acad::eCannotBeErasedByCaller;
      }
    } else if (table != nullptr && !table->hostFind(rec->name()).isNull()) {
      return Acad::eDuplicateKey;
    }
    stub->setErased(erasing);
    // The erased flag is set before the table is told, so the table sees the record's new state.
    if (table != nullptr) table->hostRename(rec, rec->name());
  } else if (isKindOf(AcDbSymbolTable::desc())) {
    return Acad::eCannotBeErasedByCaller;
  } else {
    stub->setErased(erasing);
  }
  // Reached only on success, so a refused erase does not mark the object modified.
  assertWriteEnabled();
  return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& pObj, AcDbObjectId id, AcDb::OpenMode mode,
                                     AcRxClass* pClass, bool openErased) {
  pObj = nullptr;
  if (id.isNull()) return Acad::eNullObjectId;
  AcDbStub* stub = id.stub();
  AcDbObject* obj = stub->object();
  if (obj == nullptr) return Acad::eUnknownHandle;
  if (stub->erased() && !openErased) return Acad::eWasErased;
  if (pClass != nullptr && !stub->objectClass()->isDerivedFrom(pClass)) {
    return Acad::eNotThatKindOfClass;
  }
  const AcDb::OpenMode current = obj->openMode();
  switch (mode) {
    case AcDb::kForRead:
    case AcDb::kForNotify:
      if (current == AcDb::kForWrite) return Acad::eWasOpenedForWrite;
      if (obj->hostReaders() == kMaxReaders) return Acad::eAtMaxReaders;
      // A further reader joins in the mode the first one chose; only the count grows.
      obj->hostSetOpen(current == AcDb::kNotOpen ? mode : current,
                       static_cast<Adesk::UInt16>(obj->hostReaders() + 1));
      break;
    case AcDb::kForWrite:
      if (current == AcDb::kForWrite) return Acad::eWasOpenedForWrite;
      if (current != AcDb::kNotOpen) return Acad::eWasOpenedForRead;
      if (OnLockedLayer(obj)) return Acad::eOnLockedLayer;
      // Both calls must come before the caller receives the object, while it still has its old
      // state.
      stub->database->hostUndoLog().BeforeWrite(stub);
      stub->database->hostSpatialIndex().Changed(stub);
      obj->hostSetOpen(AcDb::kForWrite, 0);
      break;
    default:
      return Acad::eInvalidInput;
  }
  pObj = obj;
  return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& pObj, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased) {
  return acdbOpenAcDbObject(pObj, id, mode, nullptr, openErased);
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& pEnt, AcDbObjectId id, AcDb::OpenMode mode,
                                     AcRxClass* pClass, bool openErased) {
  pEnt = nullptr;
  // Checked apart from pClass, because a caller may pass a class that is not an entity class, and
  // the static_cast below relies on the object being an entity.
  if (!id.isNull() && id.stub()->objectClass() != nullptr &&
      !id.stub()->objectClass()->isDerivedFrom(AcDbEntity::desc())) {
    return Acad::eNotThatKindOfClass;
  }
  AcDbObject* obj = nullptr;
  const Acad::ErrorStatus es = acdbOpenAcDbObject(
      obj, id, mode, pClass != nullptr ? pClass : AcDbEntity::desc(), openErased);
  pEnt = static_cast<AcDbEntity*>(obj);
  return es;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& pEnt, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased) {
  return acdbOpenAcDbEntity(pEnt, id, mode, nullptr, openErased);
}

// Folds only a to z, independent of locale: "Wall-é" becomes "WALL-é". Names that differ in the
// case of other letters stay different.
std::wstring cad::db::FoldName(const std::wstring& name) {
  std::wstring folded = name;
  for (wchar_t& c : folded) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return folded;
}
