/*
 * Maps module libraries into the process, calls their entry points with application messages and
 * unmaps them again. Load stores a module's record before sending kInitAppMsg, so the module can
 * already use its application id, which is the record's address, to unlock itself. A failed
 * initialisation, Unload and UnloadAll all end in Close, which removes leftover commands while the
 * code is still mapped, drops the record and then calls dlclose. Document events travel from
 * DocumentMessages through Broadcast to each module's entry point.
 */
#include "cad/modules/ModuleLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "cad/commands/CommandLine.h"
#include "cad/commands/CommandStack.h"

// The record's address serves as the application id, so it must not move while the module is
// loaded; the vector therefore holds it through a unique_ptr. handle is what dlsym and dlclose
// take and is not interchangeable with base. locked starts as true, so a module can be unloaded by
// name only after it calls unlockApplication.
struct cad::modules::ModuleLoader::Module {
  std::string path;
  std::string name;
  void* handle = nullptr;
  void* base = nullptr;  // where the library is mapped: identifies its code addresses
  AcRxEntryPointFunc entry = nullptr;
  bool locked = true;
  bool mdiAware = false;
};

namespace cad::modules {
namespace {

ModuleLoader* g_loader = nullptr;

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative char values, which
  // bytes of UTF-8 text above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Gives the start of the mapped image that holds the address, or null when no image does. Two
// addresses belong to the same library when their bases are equal.
void* BaseOf(const void* address) {
  HMODULE module = nullptr;
  const DWORD flags =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (address == nullptr || !GetModuleHandleExW(flags, static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Sends the drawing messages of every document event to the loaded modules.
class ModuleLoader::DocumentMessages final : public AcApDocManagerReactor {
 public:
  explicit DocumentMessages(ModuleLoader& loader) : m_loader(loader) {
    if (AcApDocManager* manager = acDocManagerPtr()) manager->addReactor(this);
  }
  ~DocumentMessages() override {
    if (AcApDocManager* manager = acDocManagerPtr()) manager->removeReactor(this);
  }
  void documentBecameCurrent(AcApDocument* document) override {
    m_loader.Broadcast(AcRx::kLoadDwgMsg, document);
  }
  void documentToBeDestroyed(AcApDocument* document) override {
    m_loader.Broadcast(AcRx::kUnloadDwgMsg, document);
  }

 private:
  ModuleLoader& m_loader;
};

// The document reactor is registered first, but it has nothing to send until Load adds a module.
ModuleLoader::ModuleLoader() : m_documentMessages(std::make_unique<DocumentMessages>(*this)) {
  g_loader = this;
}

ModuleLoader::~ModuleLoader() {
  // Modules go first, while g_loader and the reactor are still in place, so a module handling
  // kUnloadAppMsg can still reach the dynamic linker.
  UnloadAll();
  m_documentMessages.reset();
  if (g_loader == this) g_loader = nullptr;
}

bool ModuleLoader::Load(const std::string& path, std::string& message) {
  std::error_code code;
  const std::filesystem::path absolute = std::filesystem::absolute(path, code);
  // If the path cannot be made absolute, it is used as given.
  const std::string file = code ? path : absolute.lexically_normal().string();
  const std::string name = std::filesystem::path(file).filename().string();
  if (path.empty() || !std::filesystem::is_regular_file(file, code)) {
    message = "Cannot load " + Quoted(path) + ": no such module file.";
    return false;
  }
  for (const auto& loaded : m_modules) {
    // Compares the files themselves, not their spelling, so a symbolic link to a loaded module is
    // recognised too. A failed comparison counts as different.
    if (std::filesystem::equivalent(loaded->path, file, code)) {
      message = Quoted(loaded->name) + " is already loaded.";
      return false;
    }
  }
  // RTLD_NOW makes a missing function fail here with a message instead of at its first call.
  // RTLD_LOCAL keeps the module's symbols from being used to resolve those of libraries loaded
  // later.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    message = "Cannot load " + Quoted(path) + ": " + (why != nullptr ? why : "unknown error") + ".";
    return false;
  }
  auto module = std::make_unique<Module>();
  module->path = file;
  module->name = name;
  module->handle = handle;
  module->entry = reinterpret_cast<AcRxEntryPointFunc>(dlsym(handle, "acrxEntryPoint"));
  auto version = reinterpret_cast<AcRxGetApiVersionFunc>(dlsym(handle, "acrxGetApiVersion"));
  std::string refusal;
  if (module->entry == nullptr || version == nullptr) {
    refusal = module->entry == nullptr ? "it does not export acrxEntryPoint."
                                       : "it does not export acrxGetApiVersion.";
  } else if (const int answer = version(); answer != kAcrxApiVersion) {
    char text[96];
    std::snprintf(text, sizeof text, "its API version is 0x%X; this host needs 0x%X.",
                  static_cast<unsigned>(answer), static_cast<unsigned>(kAcrxApiVersion));
    refusal = text;
  }
  if (!refusal.empty()) {
    // The module has no record and has had no message yet, so closing the library is enough; from
    // the init message on, Close is needed.
    dlclose(handle);
    message = "Cannot load " + Quoted(name) + ": " + refusal;
    return false;
  }
  // Must be set before kInitAppMsg is sent: commands the module registers in that call are later
  // recognised by this base.
  module->base = BaseOf(reinterpret_cast<const void*>(module->entry));
  // push_back empties the unique_ptr but leaves the record where it is, so this reference stays
  // good.
  Module& added = *module;
  m_modules.push_back(std::move(module));
  if (added.entry(AcRx::kInitAppMsg, &added) != AcRx::kRetOK) {
    std::string notice;
    // A module may have registered commands before refusing, and Close removes those as well.
    Close(added, notice);
    message = "Cannot load " + Quoted(name) + ": it refused to initialise." + notice;
    return false;
  }
  // A drawing that is already current raises no event for a newcomer, so it is announced here. The
  // answer to this message is not looked at.
  if (AcApDocManager* manager = acDocManagerPtr();
      manager != nullptr && manager->curDocument() != nullptr) {
    added.entry(AcRx::kLoadDwgMsg, manager->curDocument());
  }
  return true;
}

bool ModuleLoader::Unload(const std::string& name, std::string& message, std::string& notice) {
  const std::string wanted = Lower(name);
  Module* module = nullptr;
  for (const auto& loaded : m_modules) {
    const std::string file = Lower(loaded->name);
    const std::string stem = Lower(std::filesystem::path(loaded->name).stem().string());
    // "tools", "TOOLS.arx" and the full path all match a module named tools.arx. The loop does not
    // stop at a match, so when two modules share a stem the one loaded later is chosen.
    if (wanted == file || wanted == stem || wanted == Lower(loaded->path)) module = loaded.get();
  }
  if (module == nullptr) {
    message = "No module named " + Quoted(name) + " is loaded.";
    return false;
  }
  if (module->locked) {
    message = Quoted(module->name) + " is locked and cannot be unloaded.";
    return false;
  }
  // A running command would return into unmapped code if its library were closed now.
  for (AcRxFunctionPtr running : cad::commands::RunningFunctions()) {
    if (BaseOf(reinterpret_cast<const void*>(running)) == module->base) {
      message = Quoted(module->name) + " cannot be unloaded while one of its commands is running.";
      return false;
    }
  }
  // Asked last, because a module that agrees has shut itself down and must then really be closed.
  if (module->entry(AcRx::kUnloadAppMsg, module) != AcRx::kRetOK) {
    message = Quoted(module->name) + " refused to be unloaded.";
    return false;
  }
  Close(*module, notice);
  return true;
}

void ModuleLoader::UnloadAll() {
  while (!m_modules.empty()) {
    // The last element is fetched afresh each round, since Close erases it from the vector.
    Module& module = *m_modules.back();
    module.entry(AcRx::kUnloadAppMsg, &module);
    std::string notice;
    Close(module, notice);
  }
}

void ModuleLoader::Close(Module& module, std::string& notice) {
  // Finds the commands by the image their function lies in, which works only while the library is
  // mapped, so this comes before dlclose.
  const int left =
      cad::commands::Commands().RemoveIf([&module](const cad::commands::Command& command) {
        return BaseOf(reinterpret_cast<const void*>(command.functionAddr())) == module.base;
      });
  if (left > 0) {
    notice += Quoted(module.name) + " left " + std::to_string(left) +
              (left == 1 ? " command" : " commands") + " registered; removed.";
  }
  // Erasing the record below destroys what module refers to, so whatever is needed afterwards is
  // copied out first.
  const std::string path = module.path;
  const std::string name = module.name;
  void* handle = module.handle;
  std::erase_if(m_modules, [&module](const auto& loaded) { return loaded.get() == &module; });
  dlclose(handle);
  // A library the dynamic linker keeps mapped (a unique symbol, a dependency held by
  // another library) has not run its static destructors: say so.
  if (void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    // The probe with RTLD_NOLOAD took a reference of its own, which is given back here.
    dlclose(still);
    notice +=
        (notice.empty() ? "" : " ") + Quoted(name) + " stays mapped in memory after unloading.";
  }
}

std::vector<ModuleInfo> ModuleLoader::Modules() const {
  std::vector<ModuleInfo> modules;
  for (const auto& module : m_modules) {
    modules.push_back(ModuleInfo{module->path, module->name, module->locked, module->mdiAware});
  }
  return modules;
}

std::string ModuleLoader::ModuleOf(const void* address) const {
  void* base = BaseOf(address);
  for (const auto& module : m_modules) {
    // The null test keeps an address outside every image from matching a module whose own base is
    // null.
    if (base != nullptr && module->base == base) return module->name;
  }
  return {};
}

ModuleLoader::Module* ModuleLoader::FindModule(void* appId) const {
  for (const auto& module : m_modules) {
    // The id is only compared, never dereferenced, so one that matches no record simply gives
    // null.
    if (module.get() == appId) return module.get();
  }
  return nullptr;
}

void ModuleLoader::Broadcast(AcRx::AppMsgCode message, void* packet) {
  // A module's handler may load or unload modules: walk a copy of the ids, and skip any
  // no longer loaded when its turn comes.
  std::vector<Module*> modules;
  for (const auto& module : m_modules) modules.push_back(module.get());
  for (Module* module : modules) {
    if (FindModule(module) != nullptr) module->entry(message, packet);
  }
}

bool ModuleLoader::unlockApplication(void* appId) const {
  Module* module = FindModule(appId);
  if (module != nullptr) module->locked = false;
  return module != nullptr;
}

bool ModuleLoader::registerAppMDIAware(void* appId) const {
  Module* module = FindModule(appId);
  if (module != nullptr) module->mdiAware = true;
  return module != nullptr;
}

bool ModuleLoader::lockApplication(void* appId) const {
  Module* module = FindModule(appId);
  if (module != nullptr) module->locked = true;
  return module != nullptr;
}

bool ModuleLoader::isApplicationLocked(void* appId) const {
  const Module* module = FindModule(appId);
  // An unknown id is reported as locked.
  return module == nullptr || module->locked;
}

ModuleLoader* Loader() { return g_loader; }

}  // namespace cad::modules

AcRxDynamicLinker* acrxDynamicLinkerInstance() { return cad::modules::Loader(); }
