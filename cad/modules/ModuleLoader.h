// Loading and unloading modules: the host's dynamic linker (acrxDynamicLinker) and the
// application messages it sends them.
//
// Loading a module: dlopen (its static initialisers run), its exports acrxEntryPoint
// and acrxGetApiVersion looked up, the version checked against kAcrxApiVersion, then
// kInitAppMsg with the module's application id as packet, then kLoadDwgMsg for the
// current drawing. Anything failing on the way closes the library again.
//
// While a module is loaded it gets kLoadDwgMsg (packet: the AcApDocument) when a drawing
// opens and when a drawing becomes current, and kUnloadDwgMsg before a drawing closes.
//
// Unloading: refused while the module is locked (it never called unlockApplication) or
// while one of its commands is running, and when it answers kUnloadAppMsg with an error.
// Otherwise commands it left registered are removed (they would point into unmapped
// code), then dlclose runs its static destructors. When the host exits every module is
// unloaded, newest first, locked or not.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cad/sdk/AcAp.h"
#include "cad/sdk/AcRx.h"

namespace cad::modules {

struct ModuleInfo {
  std::string path;  // as given to Load, made absolute
  std::string name;  // the file name
  bool locked;
  bool mdiAware;
};

class ModuleLoader final : public AcRxDynamicLinker {
 public:
  // Becomes the process's dynamic linker; at most one at a time. Needs the document
  // manager to exist for its whole life.
  ModuleLoader();
  // Unloads every module (UnloadAll).
  ~ModuleLoader() override;
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  // Loads the module file. False, with a message (UTF-8) saying why, when it is not
  // found, cannot be loaded, lacks an export, was built for another API version,
  // refuses kInitAppMsg, or is loaded already; nothing stays loaded then.
  bool Load(const std::string& path, std::string& message);

  // Unloads the module named: its file name (with or without the extension) or its
  // path, case ignored. False and a message when no module has that name or unloading
  // is refused (see above); notices (commands it left behind) go to notice.
  bool Unload(const std::string& name, std::string& message, std::string& notice);

  // Unloads every module, newest first, locked ones included, ignoring refusals.
  void UnloadAll();

  std::vector<ModuleInfo> Modules() const;

  // The file name of the module whose code holds the address; empty when none does.
  std::string ModuleOf(const void* address) const;

  bool unlockApplication(void* appId) const override;
  bool registerAppMDIAware(void* appId) const override;
  bool lockApplication(void* appId) const override;
  bool isApplicationLocked(void* appId) const override;

  struct Module;

 private:
  class DocumentMessages;
  Module* FindModule(void* appId) const;
  void Broadcast(AcRx::AppMsgCode message, void* packet);
  void Close(Module& module, std::string& notice);

  std::vector<std::unique_ptr<Module>> m_modules;  // in load order
  std::unique_ptr<DocumentMessages> m_documentMessages;
};

// The process's loader; null when there is none.
ModuleLoader* Loader();

}  // namespace cad::modules
