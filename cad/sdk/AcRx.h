// Runtime: application messages, the entry point, the dynamic linker, application info.
#pragma once

#include "cad/sdk/AcDb.h"
#include "cad/sdk/AdeskTypes.h"
#include "cad/sdk/WinApi.h"

namespace AcRx {

// The messages the host sends a module through its entry point; the packet that comes
// with each is described beside it.
enum AppMsgCode {
  kNullMsg = 0,
  kInitAppMsg = 1,    // packet: the module's application id (see AcRxDynamicLinker)
  kUnloadAppMsg = 2,  // packet: the module's application id
  kLoadDwgMsg = 3,    // packet: the AcApDocument that opened or became current
  kUnloadDwgMsg = 4,  // packet: the AcApDocument about to close
  kInvkSubrMsg = 5,
  kCfgMsg = 6,
  kEndMsg = 7,
  kQuitMsg = 8,
  kSaveMsg = 9,
  kDependencyMsg = 10,
  kNoDependencyMsg = 11,
  kOleUnloadAppMsg = 12,
  kPreQuitMsg = 13,
  kInitDialogMsg = 14,
  kEndDialogMsg = 15,
};

// What an entry point answers. The host refuses to load a module whose answer to
// kInitAppMsg is not kRetOK, and keeps loaded one that refuses kUnloadAppMsg.
enum AppRetCode {
  kRetOK = 0,
  kRetError = 3,
};

}  // namespace AcRx

// The two exports the host looks up in a module after loading it. acrxGetApiVersion
// must answer kAcrxApiVersion, or the module is refused without being sent a message.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt);
extern "C" int acrxGetApiVersion();
inline constexpr int kAcrxApiVersion = 0x110000;

using AcRxEntryPointFunc = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);
using AcRxGetApiVersionFunc = int (*)();

// The host's module loader as modules see it. appId is the packet the module received
// with kInitAppMsg; an id the host did not hand out is refused with false.
class AcRxDynamicLinker {
 public:
  virtual ~AcRxDynamicLinker() = default;

  // Allows the module to be unloaded before the host exits (ARX Unload). A module that
  // never calls this stays loaded until the host exits.
  virtual bool unlockApplication(void* appId) const = 0;
  // Declares that the module works with several open drawings.
  virtual bool registerAppMDIAware(void* appId) const = 0;
  // Undoes unlockApplication.
  virtual bool lockApplication(void* appId) const = 0;
  // Whether the module is locked (not unloadable); true for an unknown id.
  virtual bool isApplicationLocked(void* appId) const = 0;
};

// The host's loader; never null while the host runs.
AcRxDynamicLinker* acrxDynamicLinkerInstance();
#define acrxDynamicLinker (acrxDynamicLinkerInstance())

// The host's system registry: named host services. "ACAD_REGISTERED_COMMANDS"
// (ACRX_COMMAND_DOCK) holds the command stack, "DYNAMIC_LINKER" the loader.
class AcRxDictionary {
 public:
  virtual ~AcRxDictionary() = default;
  // The service of that name, or null.
  virtual void* at(const ACHAR* key) const = 0;
};
AcRxDictionary* acrxSysRegistry();
#define ACRX_COMMAND_DOCK L"ACAD_REGISTERED_COMMANDS"
#define ACRX_DYNAMIC_LINKER L"DYNAMIC_LINKER"

// The module-side application helper: one virtual handler per message, each answering
// kRetOK unless overridden. A module derives its application object from AcRxArxApp
// and routes its entry point through Dispatch. Everything here is inline, so a module
// carries its own copy, as with the SDK's helper.
class AcRxDbxApp {
 public:
  AcRxDbxApp() = default;
  virtual ~AcRxDbxApp() = default;

  virtual AcRx::AppRetCode On_kInitAppMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kUnloadAppMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kLoadDwgMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kUnloadDwgMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kInvkSubrMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kCfgMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kEndMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kQuitMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kSaveMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kDependencyMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kNoDependencyMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kOleUnloadAppMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kPreQuitMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kInitDialogMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kEndDialogMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kNullMsg(void*) { return AcRx::kRetOK; }
  virtual void RegisterServerComponents() {}

  // Hands the packet to the handler of msg and returns its answer; kRetOK without
  // calling anything for a code outside 0 to 15.
  AcRx::AppRetCode Dispatch(AcRx::AppMsgCode msg, void* pkt) {
    switch (msg) {
      case AcRx::kNullMsg:
        return On_kNullMsg(pkt);
      case AcRx::kInitAppMsg:
        return On_kInitAppMsg(pkt);
      case AcRx::kUnloadAppMsg:
        return On_kUnloadAppMsg(pkt);
      case AcRx::kLoadDwgMsg:
        return On_kLoadDwgMsg(pkt);
      case AcRx::kUnloadDwgMsg:
        return On_kUnloadDwgMsg(pkt);
      case AcRx::kInvkSubrMsg:
        return On_kInvkSubrMsg(pkt);
      case AcRx::kCfgMsg:
        return On_kCfgMsg(pkt);
      case AcRx::kEndMsg:
        return On_kEndMsg(pkt);
      case AcRx::kQuitMsg:
        return On_kQuitMsg(pkt);
      case AcRx::kSaveMsg:
        return On_kSaveMsg(pkt);
      case AcRx::kDependencyMsg:
        return On_kDependencyMsg(pkt);
      case AcRx::kNoDependencyMsg:
        return On_kNoDependencyMsg(pkt);
      case AcRx::kOleUnloadAppMsg:
        return On_kOleUnloadAppMsg(pkt);
      case AcRx::kPreQuitMsg:
        return On_kPreQuitMsg(pkt);
      case AcRx::kInitDialogMsg:
        return On_kInitDialogMsg(pkt);
      case AcRx::kEndDialogMsg:
        return On_kEndDialogMsg(pkt);
    }
    return AcRx::kRetOK;
  }

  // The module's instance handle, recorded by the module when it is attached.
  HINSTANCE GetModuleInstance() const { return m_hInstance; }
  void SetModuleInstance(HINSTANCE hInstance) { m_hInstance = hInstance; }
  bool IsUnlocked() const { return m_bUnlocked; }
  bool IsMDIAware() const { return m_bMDIAware; }

 protected:
  HINSTANCE m_hInstance = nullptr;
  bool m_bUnlocked = true;
  bool m_bMDIAware = true;
};

class AcRxArxApp : public AcRxDbxApp {
 public:
  AcRxArxApp() = default;
};

namespace AcadApp {
enum ErrorStatus {
  eOk = 0,
  eKeyNotFound = 1,   // no application of that name is registered
  eInvalidInput = 2,  // no application name was set
};
}  // namespace AcadApp

// An application's entry in the host's application registry (read only here). The
// registry is a file whose location is a host setting; see cad/modules/AppRegistry.h.
class AcadAppInfo {
 public:
  AcadAppInfo();
  ~AcadAppInfo();
  AcadAppInfo(const AcadAppInfo&) = delete;
  AcadAppInfo& operator=(const AcadAppInfo&) = delete;

  void setAppName(const ACHAR* appName);
  // Looks the application name up: eOk and the entry's fields filled in when it is
  // registered, eKeyNotFound otherwise (the fields then are empty), eInvalidInput
  // when no name was set.
  AcadApp::ErrorStatus readFromRegistry();

  // Never null; empty until set or read.
  const ACHAR* appName() const;
  const ACHAR* appDesc() const;
  const ACHAR* moduleName() const;

 private:
  struct Fields;
  Fields* m_fields;
};
