// Database objects: status codes, open modes, handles, object ids, the object base class and
// the open calls. Implemented in cad/db (library cad_db).
//
// Host rules:
// - An object belongs to at most one database. One that does not (new, not yet appended) is
//   always writable and is deleted by whoever created it; one that does is owned by its
//   database, reached through its id and opened and closed, never deleted by a caller.
// - Opening: one writer or any number of readers (up to 65535). Opening for write an entity
//   on a locked layer fails with eOnLockedLayer; an erased object fails with eWasErased
//   unless openErased; a class test that fails gives eNotThatKindOfClass. Nothing is opened
//   when a call fails, and the pointer it was handed is set to null.
// - Every setter of a database-resident object needs it open for write: otherwise it returns
//   eNotOpenForWrite and changes nothing. A successful setter marks the object modified.
// - The database keeps count of its open objects; AcDbDatabase::openObjects lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "cad/sdk/AcGi.h"
#include "cad/sdk/AcRxObject.h"
#include "cad/sdk/AdeskTypes.h"

namespace Acad {
enum ErrorStatus {
  eOk = 0,
  eNotImplementedYet,
  eNotApplicable,
  eInvalidInput,
  eInvalidIndex,
  eInvalidExtents,
  eNullObjectId,
  eNullObjectPointer,
  eNullEntityPointer,
  eNullHandle,
  eUnknownHandle,
  eDuplicateHandle,
  eKeyNotFound,
  eDuplicateKey,
  eInvalidKey,
  eWasErased,
  eWasNotErased,
  eNotThatKindOfClass,
  eOnLockedLayer,
  eWasOpenedForWrite,
  eWasOpenedForRead,
  eNotOpenForWrite,
  eNotOpenForRead,
  eAtMaxReaders,
  eAlreadyInDb,
  eNotInDatabase,
  eWrongDatabase,
  eCannotBeErasedByCaller,
  eSelfReference,
};
}  // namespace Acad

namespace AcDb {
enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };
}  // namespace AcDb

class AcDbDatabase;
class AcDbStub;

// A handle: the number that names an object within its database, unique there and kept in
// the file. Zero is the null handle.
class AcDbHandle {
 public:
  AcDbHandle() = default;
  AcDbHandle(Adesk::UInt64 value) : m_value(value) {}
  // Parses hexadecimal digits (as a DXF file writes handles); anything else, or an empty
  // or over-long text, gives the null handle.
  explicit AcDbHandle(const ACHAR* hex);

  bool isNull() const { return m_value == 0; }
  void setNull() { m_value = 0; }
  Adesk::UInt64 value() const { return m_value; }
  operator Adesk::UInt64() const { return m_value; }
  AcDbHandle& operator++() {
    ++m_value;
    return *this;
  }
  bool operator==(const AcDbHandle& h) const { return m_value == h.m_value; }
  bool operator<(const AcDbHandle& h) const { return m_value < h.m_value; }
  // Writes the handle as upper-case hexadecimal ("1F") into buffer (nBufLen characters,
  // at least 17 for any handle). Returns false, writing nothing, when it does not fit.
  bool getIntoAsciiBuffer(ACHAR* pBuf, std::size_t nBufLen) const;

 private:
  Adesk::UInt64 m_value = 0;
};

// The id of a database object: a small value, valid as long as the object's database
// exists. Copy freely; compare and hash by identity. The null id names nothing.
class AcDbObjectId {
 public:
  AcDbObjectId() = default;
  static const AcDbObjectId kNull;

  bool isNull() const { return m_stub == nullptr; }
  void setNull() { m_stub = nullptr; }
  // Not null. An erased object's id stays valid (opening it then gives eWasErased).
  bool isValid() const { return m_stub != nullptr; }
  bool isErased() const;
  AcDbHandle handle() const;
  AcDbDatabase* database() const;
  // The class of the object, without opening it; null for the null id.
  AcRxClass* objectClass() const;

  bool operator==(const AcDbObjectId& id) const { return m_stub == id.m_stub; }
  bool operator!=(const AcDbObjectId& id) const { return m_stub != id.m_stub; }
  // Orders by handle, then by identity: stable across runs for the ids of one database.
  bool operator<(const AcDbObjectId& id) const;

  // Host internals: the object's slot in its database.
  explicit AcDbObjectId(AcDbStub* stub) : m_stub(stub) {}
  AcDbStub* stub() const { return m_stub; }

 private:
  AcDbStub* m_stub = nullptr;
};
inline const AcDbObjectId AcDbObjectId::kNull{};

template <>
struct std::hash<AcDbObjectId> {
  std::size_t operator()(const AcDbObjectId& id) const noexcept {
    return std::hash<const void*>()(id.stub());
  }
};

class AcDbObject : public AcGiDrawable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbObject)
  ~AcDbObject() override;

  // Objects are allocated by the host library, so that an object made by the module and
  // one made by the host are freed by the same allocator.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  AcDbObjectId objectId() const { return m_id; }
  // The owning object: a block record for an entity, a table for a record; null for a
  // table and for an object in no database.
  AcDbObjectId ownerId() const {
    return m_id.isNull() ? AcDbObjectId()
                         : AcDbObjectId(reinterpret_cast<AcDbStub*>(
                               static_cast<std::uintptr_t>(m_ownerOrPreset)));
  }
  AcDbDatabase* database() const;
  Acad::ErrorStatus getAcDbHandle(AcDbHandle& handle) const;
  AcDbHandle handle() const { return m_id.handle(); }

  // Ends one open. A writer's changes stand; a database-resident text whose placement
  // changed recomputes its position (see AcDbText). For an object in no database,
  // nothing happens and eOk is returned (it is not deleted).
  Acad::ErrorStatus close();
  // Marks the object erased (or un-erased, erasing false). Needs it open for write. The
  // model and paper space records, layer "0" and the database's current layer and text
  // style cannot be erased (eCannotBeErasedByCaller).
  Acad::ErrorStatus erase(bool erasing = true);
  bool isErased() const;

  AcDb::OpenMode openMode() const { return static_cast<AcDb::OpenMode>(m_openMode); }
  bool isReadEnabled() const;
  bool isWriteEnabled() const;
  bool isNotifyEnabled() const { return m_openMode == AcDb::kForNotify; }
  // Status checks for setters and getters: eOk when the object may be written (read).
  Acad::ErrorStatus checkWriteEnabled() const;
  // Marks the object modified; every setter calls it after checkWriteEnabled succeeds.
  void assertWriteEnabled();
  void assertReadEnabled() const {}

  // The modified flag: set by every change, cleared only by the file layer once the object
  // matches what it has on file (so that unchanged objects are written back as read).
  bool isModified() const { return (m_flags & kModified) != 0; }
  // An entity also forgets which of its properties changed (AcDbEntity).
  virtual void clearModified() { m_flags &= static_cast<Adesk::UInt8>(~kModified); }

  // The file layer's record of this object: an opaque number it assigns (0: none).
  Adesk::UInt32 fileRecord() const { return m_fileRecord; }
  void setFileRecord(Adesk::UInt32 record) { m_fileRecord = record; }

  // The handle the object is to receive when it is added to a database (from a file).
  // Only before the object is in a database; a null handle means "the next from the
  // database's handle seed". Adding fails with eDuplicateHandle when it is taken.
  Acad::ErrorStatus presetHandle(const AcDbHandle& handle);
  AcDbHandle presetHandleValue() const {
    return m_id.isNull() ? AcDbHandle(m_ownerOrPreset) : AcDbHandle();
  }

  // Draws nothing by default; returns true.
  Adesk::Boolean worldDraw(AcGiWorldDraw* mode) override;

  // Host internals, used by cad/db when the object joins or leaves a database and when
  // it is opened and closed.
  void hostAttach(AcDbObjectId id, AcDbObjectId ownerId);
  void hostSetOwner(AcDbObjectId ownerId) {
    m_ownerOrPreset = reinterpret_cast<std::uintptr_t>(ownerId.stub());
  }
  void hostSetOpen(AcDb::OpenMode mode, Adesk::UInt16 readers);
  Adesk::UInt16 hostReaders() const { return m_readers; }

  // Host internals for undo (cad/db/UndoLog.h). hostCopy: a new object of the same class
  // holding this one's contents, in no database but remembering the owner (null for a
  // class that cannot be copied). hostTakeOver: called on a copy that takes the place of
  // replaced in its database slot; it takes over what belongs to the slot rather than to
  // the contents (the file record; a block record's entity list).
  virtual AcDbObject* hostCopy() const;
  virtual void hostTakeOver(AcDbObject& replaced);
  // The owner a copy remembers (hostCopy), or that of an object taken out of its slot.
  AcDbObjectId hostRememberedOwner() const {
    return AcDbObjectId(reinterpret_cast<AcDbStub*>(static_cast<std::uintptr_t>(m_ownerOrPreset)));
  }
  // Whether the undo log holds this object's state from before the current step, and
  // whether anything changed it since; cleared when the step ends.
  bool hostUndoNoted() const { return (m_flags & kUndoNoted) != 0; }
  bool hostChangedInStep() const { return (m_flags & kChangedInStep) != 0; }
  void hostSetUndoNoted(bool noted) {
    m_flags = static_cast<Adesk::UInt8>(
        noted ? (m_flags | kUndoNoted) & ~kChangedInStep
              : m_flags & ~(kUndoNoted | kChangedInStep | kUndoCompact | kUndoPending));
  }
  // Whether the undo log keeps this object's changes of the current step as compact
  // records, one per write open (so that every open for write records again), and whether
  // the record of the current open waits for its close; cleared with hostSetUndoNoted.
  bool hostUndoCompact() const { return (m_flags & kUndoCompact) != 0; }
  bool hostUndoPending() const { return (m_flags & kUndoPending) != 0; }
  void hostSetUndoCompact(bool compact, bool pending) {
    m_flags =
        static_cast<Adesk::UInt8>((m_flags & ~(kUndoCompact | kUndoPending)) |
                                  (compact ? kUndoCompact : 0) | (pending ? kUndoPending : 0));
  }

 protected:
  AcDbObject();
  // Copies the contents for hostCopy: the flags that describe them, the file record and
  // the owner; the copy is in no database and not open.
  AcDbObject(const AcDbObject& other);
  AcDbObject& operator=(const AcDbObject&) = delete;
  // Called by close() after a write open; a class that derives a value from others (the
  // text's position) brings it up to date here.
  virtual void closeWrite();

  enum : Adesk::UInt8 {
    kModified = 1,
    kPlacementChanged = 2,
    kUndoNoted = 4,
    kChangedInStep = 8,
    kUndoCompact = 16,
    kUndoPending = 32,
  };

 private:
  AcDbObjectId m_id;
  // The owner's slot once the object is in a database; before, the handle it is to get.
  Adesk::UInt64 m_ownerOrPreset = 0;
  Adesk::UInt32 m_fileRecord = 0;
  Adesk::UInt16 m_readers = 0;
  Adesk::Int8 m_openMode = AcDb::kNotOpen;

 protected:
  Adesk::UInt8 m_flags = 0;
};

class AcDbEntity;

// Opens the object of id. With pClass, the object must be of that class or one derived
// from it. See the host rules above for the statuses.
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& pObj, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& pObj, AcDbObjectId id, AcDb::OpenMode mode,
                                     AcRxClass* pClass, bool openErased = false);
// Opens an entity (eNotThatKindOfClass for a table or record).
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& pEnt, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& pEnt, AcDbObjectId id, AcDb::OpenMode mode,
                                     AcRxClass* pClass, bool openErased = false);

// Opens the object of id as a T (T::desc() is the class test).
template <class T>
Acad::ErrorStatus acdbOpenObject(T*& pObj, AcDbObjectId id, AcDb::OpenMode mode,
                                 bool openErased = false) {
  AcDbObject* p = nullptr;
  const Acad::ErrorStatus es = acdbOpenAcDbObject(p, id, mode, T::desc(), openErased);
  pObj = static_cast<T*>(p);
  return es;
}
