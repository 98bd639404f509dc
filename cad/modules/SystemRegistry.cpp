/*
 * Answers lookups of named host services with the command stack or the dynamic linker, and with
 * null for other keys.
 */
#include "cad/sdk/AcRx.h"

#include <cwchar>

#include "cad/commands/CommandStack.h"
#include "cad/modules/ModuleLoader.h"

namespace {

// The named services of the host's system registry.
class SystemRegistry final : public AcRxDictionary {
 public:
  void* at(const ACHAR* key) const override {
    if (key == nullptr) return nullptr;
    if (std::wcscmp(key, ACRX_COMMAND_DOCK) == 0) return acedRegCmdsInstance();
    // Callers get an untyped pointer, so it is converted to the interface type first.
    if (std::wcscmp(key, ACRX_DYNAMIC_LINKER) == 0)
      return static_cast<AcRxDynamicLinker*>(cad::modules::Loader());
    return nullptr;
  }
};

}  // namespace

AcRxDictionary* acrxSysRegistry() {
  static SystemRegistry registry;
  return &registry;
}
