/*
 * Links class descriptors child to parent, so a kind test compares addresses up the chain.
 */
#include "cad/sdk/AcRxObject.h"

AcRxClass::AcRxClass(const ACHAR* name, AcRxClass* parent, const ACHAR* dxfName)
    : m_name(name), m_parent(parent), m_dxfName(dxfName != nullptr ? dxfName : L"") {}

// True for the class itself, false for null.
bool AcRxClass::isDerivedFrom(const AcRxClass* pClass) const {
  for (const AcRxClass* c = this; c != nullptr; c = c->m_parent) {
    if (c == pClass) return true;
  }
  return false;
}

AcRxObject::~AcRxObject() = default;

AcRxClass* AcRxObject::desc() {
  // Built on the first call, whatever the static initialisation order.
  static AcRxClass s_class(L"AcRxObject", nullptr);
  return &s_class;
}

AcRxClass* AcRxObject::isA() const { return desc(); }
