// Runtime classes: every host object can name its class (isA), and a class knows its parent,
// so that a class test (isKindOf, acdbOpenObject with a class) accepts derived classes.
// Implemented in cad/db (library cad_db): each class's descriptor exists once in the process,
// so descriptors compare by address across the module boundary.
#pragma once

#include "cad/sdk/AdeskTypes.h"

class AcRxClass {
 public:
  // name: the class name ("AcDbText"); parent: the base class's descriptor (null for the
  // root); dxfName: the DXF entity type ("TEXT"), empty when the class has none.
  AcRxClass(const ACHAR* name, AcRxClass* parent, const ACHAR* dxfName = L"");
  AcRxClass(const AcRxClass&) = delete;
  AcRxClass& operator=(const AcRxClass&) = delete;

  const ACHAR* name() const { return m_name; }
  const ACHAR* dxfName() const { return m_dxfName; }
  AcRxClass* myParent() const { return m_parent; }
  // True when this class is pClass or derives from it.
  bool isDerivedFrom(const AcRxClass* pClass) const;

 private:
  const ACHAR* m_name;
  AcRxClass* m_parent;
  const ACHAR* m_dxfName;
};

class AcRxObject {
 public:
  virtual ~AcRxObject();
  static AcRxClass* desc();
  // The class of the object: the most derived class that has a descriptor of its own.
  virtual AcRxClass* isA() const;
  bool isKindOf(const AcRxClass* pClass) const { return isA()->isDerivedFrom(pClass); }
  // The object as an AcRxObject, or null when pObj is null.
  static AcRxObject* cast(const AcRxObject* pObj) { return const_cast<AcRxObject*>(pObj); }
};

// Declares the runtime class members of a host class: desc(), isA() and a checked cast.
#define ACRX_DECLARE_MEMBERS(CLASS_NAME)                                 \
  static AcRxClass* desc();                                              \
  AcRxClass* isA() const override;                                       \
  static CLASS_NAME* cast(const AcRxObject* pObj) {                      \
    return pObj != nullptr && pObj->isKindOf(CLASS_NAME::desc())         \
               ? static_cast<CLASS_NAME*>(const_cast<AcRxObject*>(pObj)) \
               : nullptr;                                                \
  }
