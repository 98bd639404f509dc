// The slot of one object in its database: what an AcDbObjectId points at. Internal to cad/db.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "cad/sdk/AcDbObject.h"
#include "cad/sdk/AcGe.h"

class AcDbStub {
 public:
  AcDbDatabase* database = nullptr;
  AcDbHandle handle;

  // The object, made from the drawing's file when the load left it unmade; null when the
  // slot holds none (an append undone).
  AcDbObject* object() {
    if ((m_object & kUnmade) == 0) return reinterpret_cast<AcDbObject*>(m_object);
    return makeObject();
  }
  // The object only if it exists now: null for one not made yet, which is neither open nor
  // changed.
  AcDbObject* madeObject() const {
    return (m_object & kUnmade) != 0 ? nullptr : reinterpret_cast<AcDbObject*>(m_object);
  }
  void setObject(AcDbObject* object) { m_object = reinterpret_cast<std::uintptr_t>(object); }
  // Not made yet: the file layer's record it is made from when first needed.
  bool unmade() const { return (m_object & kUnmade) != 0; }
  Adesk::UInt32 unmadeRecord() const { return static_cast<Adesk::UInt32>(m_object >> 1); }
  void setUnmade(Adesk::UInt32 record) { m_object = (std::uintptr_t{record} << 1) | kUnmade; }

  // The class and two flags share one word (a class descriptor is aligned to at least
  // four bytes): a stub is four words, and there is one per object.
  AcRxClass* objectClass() const { return reinterpret_cast<AcRxClass*>(m_classAndFlags & ~kFlags); }
  bool erased() const { return (m_classAndFlags & kErased) != 0; }
  void setObjectClass(AcRxClass* cls) {
    m_classAndFlags = reinterpret_cast<std::uintptr_t>(cls) | (m_classAndFlags & kFlags);
  }
  void setErased(bool erased) { SetFlag(kErased, erased); }
  // Whether the database's record of changed objects holds this one.
  bool changeNoted() const { return (m_classAndFlags & kChangeNoted) != 0; }
  void setChangeNoted(bool noted) { SetFlag(kChangeNoted, noted); }

 private:
  // An object is aligned to at least two bytes: the low bit of the object word says that
  // the rest of it is a file record number instead.
  static constexpr std::uintptr_t kUnmade = 1;
  static constexpr std::uintptr_t kErased = 1;
  static constexpr std::uintptr_t kChangeNoted = 2;
  static constexpr std::uintptr_t kFlags = kErased | kChangeNoted;
  AcDbObject* makeObject();
  void SetFlag(std::uintptr_t flag, bool on) {
    m_classAndFlags = (m_classAndFlags & ~flag) | (on ? flag : 0);
  }
  std::uintptr_t m_object = 0;
  std::uintptr_t m_classAndFlags = 0;
};
static_assert(sizeof(AcDbStub) == 4 * sizeof(void*), "a stub is four words");
static_assert(alignof(AcRxClass) >= 4,
              "the stub keeps two flags in the low bits of the class pointer");

namespace cad::db {

// The object of id without opening it (for reads inside the database library that must
// not count as opens: extents of a block's contents, name lookups), made when the load left
// it unmade. Null for the null id.
inline AcDbObject* Peek(AcDbObjectId id) { return id.isNull() ? nullptr : id.stub()->object(); }

// Peek, as T when the object is of that class; else null. The class is the stub's, so that
// an object of another class is not made for the question.
template <class T>
T* PeekAs(AcDbObjectId id) {
  const AcRxClass* cls = id.isNull() ? nullptr : id.stub()->objectClass();
  if (cls == nullptr || !cls->isDerivedFrom(T::desc())) return nullptr;
  return static_cast<T*>(id.stub()->object());
}

// The upper-case form of a symbol name (ASCII letters only), the key of name lookups.
std::wstring FoldName(const std::wstring& name);

// Equality of stored values for undo: -0.0 and 0.0 differ, as they do in a file.
inline bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool SameBits(const AcGePoint3d& a, const AcGePoint3d& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

}  // namespace cad::db

// Defines desc() and isA() of a host class.
#define CAD_DB_DEFINE_CLASS(CLASS_NAME, PARENT, DXF_NAME)                \
  AcRxClass* CLASS_NAME::desc() {                                        \
    static AcRxClass s_class(L"" #CLASS_NAME, PARENT::desc(), DXF_NAME); \
    return &s_class;                                                     \
  }                                                                      \
  AcRxClass* CLASS_NAME::isA() const { return CLASS_NAME::desc(); }

// Defines hostCopy() of a concrete host class (the undo copy).
#define CAD_DB_DEFINE_COPY(CLASS_NAME) \
  AcDbObject* CLASS_NAME::hostCopy() const { return new CLASS_NAME(*this); }

// The start of every setter: a database-resident object must be open for write; the change
// is then recorded.
#define CAD_DB_CHECK_WRITE()                                               \
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) { \
    return es;                                                             \
  }                                                                        \
  assertWriteEnabled()
