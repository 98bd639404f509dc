/*
 * Copies one application's description and module out of the current registry: set the name, call
 * readFromRegistry, then read the results.
 */
#include "cad/sdk/AcRx.h"

#include <string>

#include "cad/modules/AppRegistry.h"

struct AcadAppInfo::Fields {
  std::wstring name;
  std::wstring description;
  std::wstring module;
};

AcadAppInfo::AcadAppInfo() : m_fields(new Fields) {}

AcadAppInfo::~AcadAppInfo() { delete m_fields; }

void AcadAppInfo::setAppName(const ACHAR* appName) {
  m_fields->name = appName != nullptr ? appName : L"";
}

AcadApp::ErrorStatus AcadAppInfo::readFromRegistry() {
  // Cleared before the checks, so a failed lookup leaves empty strings instead of the previous
  // application's values.
  m_fields->description.clear();
  m_fields->module.clear();
  if (m_fields->name.empty()) return AcadApp::eInvalidInput;
  const cad::modules::AppEntry* entry = cad::modules::CurrentRegistry().Find(m_fields->name);
  if (entry == nullptr) return AcadApp::eKeyNotFound;
  m_fields->description = entry->description;
  m_fields->module = entry->loader;
  return AcadApp::eOk;
}

// The pointer leads into the string held here, so it lasts only until the name is set again or the
// object is destroyed.
const ACHAR* AcadAppInfo::appName() const { return m_fields->name.c_str(); }

const ACHAR* AcadAppInfo::appDesc() const { return m_fields->description.c_str(); }

const ACHAR* AcadAppInfo::moduleName() const { return m_fields->module.c_str(); }
