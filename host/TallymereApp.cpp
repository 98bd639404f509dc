#include "host/TallymereApp.h"

#include <string>

#include "cad/sdk/AcUi.h"
#include "cad/sdk/Arx.h"
#include "common/SystemText.h"
#include "common/TextHelpers.h"
#include "palette/Maindlg.h"
#include "tools/EqualSpacing.h"
#include "tools/LineLength.h"
#include "tools/TextEdits.h"

namespace {

constexpr ACHAR kCommandGroup[] = L"QIX_TM";
constexpr ACHAR kAliasGroup[] = L"QIXTOOL";
constexpr ACHAR kAliasGlobalName[] = L"TALLYMERE";
constexpr ACHAR kAppName[] = L"Tallymere";
constexpr ACHAR kPaletteCommand[] = L"qix_tm";
// The alias of a description shorter than two characters.
constexpr ACHAR kDefaultAlias[] = L"cc";

void OpenPalette() {
  CMaindlg palette;
  palette.DoModal();
}

void RunPaletteCommand() { acedCommand(RTSTR, kPaletteCommand, RTNONE); }

struct CCommandEntry {
  const ACHAR* m_globalName;
  const ACHAR* m_localName;
  AcRxFunctionPtr m_function;
};

// Registered in this order, removed in this order.
constexpr CCommandEntry kCommandTable[] = {
    {L"_GetLineLen", L"qix_getlinelen", &GetLineLen}, {L"_SplitText", L"qix_SplitText", &SplitText},
    {L"_AligLeft", L"qix_AligLeft", &AligLeft},       {L"_Split", L"qix_Split", &Split},
    {L"_main", kPaletteCommand, &OpenPalette},
};

CTallymereApp g_app;
bool g_aliasRegistered = false;
AFX_EXTENSION_MODULE g_extensionModule = {};

// The handle of the module that holds this function's code, asked for without taking a
// reference, as a module that has no DllMain of its own finds its instance handle.
HINSTANCE ThisModuleInstance() {
  HMODULE module = nullptr;
  const DWORD flags =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&ThisModuleInstance), &module))
    return nullptr;
  return module;
}

// Here a module is attached when it is loaded, as its statics are initialised, and
// detached as they are destroyed when it is unloaded. Defined after g_app, which it fills.
class CModuleAttachment {
 public:
  CModuleAttachment() {
    const HINSTANCE instance = ThisModuleInstance();
    g_app.SetModuleInstance(instance);
    // Puts the module's dialog template into the resource chain; the chain owns the link.
    if (AfxInitExtensionModule(g_extensionModule, instance)) new CDynLinkLibrary(g_extensionModule);
    InitAcUiDLL();
  }
  ~CModuleAttachment() { AfxTermExtensionModule(g_extensionModule); }
  CModuleAttachment(const CModuleAttachment&) = delete;
  CModuleAttachment& operator=(const CModuleAttachment&) = delete;
};

CModuleAttachment g_attachment;

// The last two characters of the description, in their order.
std::wstring AliasName(const std::wstring& description) {
  const std::wstring alias = LastCharacters(description, 2);
  return alias.empty() ? kDefaultAlias : alias;
}

}  // namespace

AcRx::AppRetCode CTallymereApp::On_kInitAppMsg(void* pkt) {
  acrxDynamicLinker->unlockApplication(pkt);
  acrxDynamicLinker->registerAppMDIAware(pkt);

  AcEdCommandStack* commands = acedRegCmds;
  for (const CCommandEntry& entry : kCommandTable) {
    commands->addCommand(kCommandGroup, entry.m_globalName, entry.m_localName, ACRX_CMD_TRANSPARENT,
                         entry.m_function, nullptr, -1, GetModuleInstance(), nullptr);
  }

  g_aliasRegistered = false;
  AcadAppInfo appInfo;
  appInfo.setAppName(kAppName);
  if (appInfo.readFromRegistry() == AcadApp::eOk) {
    const std::wstring description = appInfo.appDesc();
    // The description is outside text: it is printed, never used as a format.
    acutPrintf(L"%ls\n", description.c_str());
    commands->addCommand(kAliasGroup, kAliasGlobalName, AliasName(description).c_str(),
                         ACRX_CMD_TRANSPARENT, &RunPaletteCommand, nullptr, -1, nullptr, nullptr);
    g_aliasRegistered = true;
  }
  return AcRx::kRetOK;
}

AcRx::AppRetCode CTallymereApp::On_kUnloadAppMsg(void*) {
  AcEdCommandStack* commands = acedRegCmds;
  for (const CCommandEntry& entry : kCommandTable) {
    commands->removeCmd(kCommandGroup, entry.m_globalName);
  }
  if (g_aliasRegistered) {
    commands->removeCmd(kAliasGroup, kAliasGlobalName);
    g_aliasRegistered = false;
  }
  acutPrintf(L"%ls", SysWideText(u8"\nTallymere卸载成功。").c_str());
  return AcRx::kRetOK;
}

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) {
  return g_app.Dispatch(msg, pkt);
}

extern "C" int acrxGetApiVersion() { return kAcrxApiVersion; }
