// A small module for the host's loader tests, built in several variants by compile
// definitions: TEST_MODULE_NAME (its command group and the prefix of what it prints),
// TEST_MODULE_VERSION (what acrxGetApiVersion answers), TEST_MODULE_NO_ENTRY (no
// acrxEntryPoint export), TEST_MODULE_LOCKED (never unlocks itself),
// TEST_MODULE_REFUSE_INIT (registers a command, then refuses kInitAppMsg),
// TEST_MODULE_KEEP_COMMANDS (forgets to remove its commands at unload).
//
// Its commands, each NAME_suffix in group NAME: NAME_HELLO (transparent) prints a line;
// NAME_LEAK opens the current space for read and leaves it open; NAME_DOCS runs DOCS
// through acedCommand; NAME_APPINFO prints its registry description; NAME_ARX runs ARX
// (whose prompts then read the script); NAME_RECURSE runs itself through acedCommand;
// NAME_THROW throws; NAME_PAPER is flagged for paper space only; NAME_BADCALLS makes
// acedCommand calls the host must refuse; NAME_FEED asks which of its acedCommand calls
// with answers to make; NAME_ASK (transparent) asks for a number; NAME_PARTING prints
// without a final line break and makes the module's last words at unload do the same
// (its statics' witness then keeps quiet, so that those words stay last).

#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>

#include "cad/sdk/Arx.h"

#ifndef TEST_MODULE_NAME
#error TEST_MODULE_NAME must name the variant
#endif
#ifndef TEST_MODULE_VERSION
#define TEST_MODULE_VERSION 0x110000
#endif

#define TM_WIDEN2(text) L##text
#define TM_WIDEN(text) TM_WIDEN2(text)
#define TM_NAME TM_WIDEN(TEST_MODULE_NAME)

namespace {

bool g_parting = false;

// Proves at unload that dlclose ran the module's static destructors.
struct StaticWitness {
  ~StaticWitness() {
    if (g_parting) return;
    std::printf("%s statics destroyed\n", TEST_MODULE_NAME);
    std::fflush(stdout);
  }
} g_witness;

void Hello() { acutPrintf(L"%ls hello\n", TM_NAME); }

void Leak() {
  AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
  AcDbObject* space = nullptr;
  if (acdbOpenObject(space, database->currentSpaceId(), AcDb::kForRead) == Acad::eOk) {
    acutPrintf(L"%ls opened the current space\n", TM_NAME);
  }
}

void Docs() {
  const int status = acedCommand(RTSTR, L"DOCS", RTNONE);
  acutPrintf(L"%ls acedCommand answered %d\n", TM_NAME, status);
}

void AppInfo() {
  AcadAppInfo info;
  info.setAppName(TM_NAME);
  if (info.readFromRegistry() == AcadApp::eOk) {
    acutPrintf(L"%ls registered as \"%ls\"\n", TM_NAME, info.appDesc());
  } else {
    acutPrintf(L"%ls not registered\n", TM_NAME);
  }
}

void Arx() {
  const int status = acedCommand(RTSTR, L"ARX", RTNONE);
  acutPrintf(L"%ls ARX answered %d\n", TM_NAME, status);
}

void Recurse() {
  acutPrintf(L"%ls recursing\n", TM_NAME);
  const std::wstring self = std::wstring(TM_NAME) + L"_RECURSE";
  acedCommand(RTSTR, self.c_str(), RTNONE);
}

void BadCalls() {
  const int unknown = acedCommand(RTSTR, L"NO_SUCH_COMMAND", RTNONE);
  const int withAnswer = acedCommand(RTSTR, L"SWITCH", RTENAME, nullptr, RTNONE);
  const int notAName = acedCommand(RTSHORT, 1, RTNONE);
  const int empty = acedCommand(RTSTR, L"", RTNONE);
  acutPrintf(L"%ls calls answered %d %d %d %d\n", TM_NAME, unknown, withAnswer, notAName, empty);
}

// Each call answers the prompts of the command it runs, rightly or not.
int FeedCall(const std::wstring& which) {
  ads_point corner = {1.0, 2.0, 0.0};
  ads_point raised = {0.0, 0.0, 5.0};
  ads_point far = {3.0, 4.0, 0.0};
  if (which == L"text") {
    return acedCommand(RTSTR, L"TEXT", RTPOINT, corner, RTREAL, 3.5, RTANG, std::numbers::pi / 2,
                       RTSTR, L"fed", RTSTR, L"", RTNONE);
  }
  if (which == L"line")
    return acedCommand(RTSTR, L"LINE", RT3DPOINT, raised, RTPOINT, far, RTSTR, L"", RTNONE);
  if (which == L"switch") return acedCommand(RTSTR, L"SWITCH", RTSHORT, 1, RTNONE);
  if (which == L"partly") return acedCommand(RTSTR, L"LINE", RTPOINT, corner, 0);
  if (which == L"leftover") return acedCommand(RTSTR, L"DOCS", RTSTR, L"extra", RTLONG, 7, RTNONE);
  if (which == L"wrong") return acedCommand(RTSTR, L"SWITCH", RTSTR, L"x", RTNONE);
  const std::wstring hello = L"'" + std::wstring(TM_NAME) + L"_HELLO";
  const std::wstring feed = std::wstring(TM_NAME) + L"_FEED";
  if (which == L"transparent")
    return acedCommand(RTSTR, L"SWITCH", RTSTR, hello.c_str(), RTSHORT, 1, RTNONE);
  if (which == L"nested")
    return acedCommand(RTSTR, feed.c_str(), RTSTR, L"switch", RTSTR, L"unused", RTNONE);
  if (which == L"badtype") return acedCommand(RTSTR, L"DOCS", RTENAME, nullptr, RTNONE);
  if (which == L"nulltext") return acedCommand(RTSTR, L"DOCS", RTSTR, nullptr, RTNONE);
  if (which == L"nan") return acedCommand(RTSTR, L"DOCS", RTREAL, std::nan(""), RTNONE);
  if (which == L"nullpoint") return acedCommand(RTSTR, L"DOCS", RTPOINT, nullptr, RTNONE);
  return -1;
}

void Feed() {
  ACHAR which[64] = {};
  if (acedGetString(0, L"Which call: ", which) != RTNORM) return;
  const int status = FeedCall(which);
  acutPrintf(L"%ls fed %ls answered %d\n", TM_NAME, which, status);
}

void Ask() {
  int number = 0;
  if (acedGetInt(L"GOOD number: ", &number) == RTNORM) acutPrintf(L"%ls got %d\n", TM_NAME, number);
}

void Parting() {
  acutPrintf(L"\n%ls parting", TM_NAME);
  g_parting = true;
}

void Throw() { throw std::runtime_error("thrown by " TEST_MODULE_NAME); }

void Paper() { acutPrintf(L"%ls in paper space\n", TM_NAME); }

struct CommandEntry {
  const wchar_t* suffix;
  Adesk::Int32 flags;
  AcRxFunctionPtr function;
};
const CommandEntry kCommands[] = {
    {L"_HELLO", ACRX_CMD_TRANSPARENT, &Hello}, {L"_LEAK", ACRX_CMD_MODAL, &Leak},
    {L"_DOCS", ACRX_CMD_MODAL, &Docs},         {L"_APPINFO", ACRX_CMD_MODAL, &AppInfo},
    {L"_ARX", ACRX_CMD_MODAL, &Arx},           {L"_RECURSE", ACRX_CMD_MODAL, &Recurse},
    {L"_THROW", ACRX_CMD_MODAL, &Throw},       {L"_PAPER", ACRX_CMD_NOTILEMODE, &Paper},
    {L"_BADCALLS", ACRX_CMD_MODAL, &BadCalls}, {L"_FEED", ACRX_CMD_MODAL, &Feed},
    {L"_ASK", ACRX_CMD_TRANSPARENT, &Ask},     {L"_PARTING", ACRX_CMD_MODAL, &Parting},
};

std::wstring CommandName(const CommandEntry& entry) { return std::wstring(TM_NAME) + entry.suffix; }

void AddCommands() {
  for (const CommandEntry& entry : kCommands) {
    const std::wstring name = CommandName(entry);
    acedRegCmds->addCommand(TM_NAME, name.c_str(), name.c_str(), entry.flags, entry.function);
  }
}

const ACHAR* DocumentTitle(void* packet) {
  return packet != nullptr ? static_cast<AcApDocument*>(packet)->docTitle() : L"(none)";
}

class CTestApp : public AcRxArxApp {
 public:
  AcRx::AppRetCode On_kInitAppMsg(void* pkt) override {
#ifndef TEST_MODULE_LOCKED
    acrxDynamicLinker->unlockApplication(pkt);
#endif
    acrxDynamicLinker->registerAppMDIAware(pkt);
    AddCommands();
    acutPrintf(L"%ls initialised\n", TM_NAME);
#ifdef TEST_MODULE_REFUSE_INIT
    return AcRx::kRetError;
#else
    return AcRx::kRetOK;
#endif
  }
  AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
#ifndef TEST_MODULE_KEEP_COMMANDS
    acedRegCmds->removeGroup(TM_NAME);
#endif
    acutPrintf(L"%ls unloading\n", TM_NAME);
    if (g_parting) acutPrintf(L"\n%ls bye", TM_NAME);
    return AcRx::kRetOK;
  }
  AcRx::AppRetCode On_kLoadDwgMsg(void* pkt) override {
    acutPrintf(L"%ls drawing loaded %ls\n", TM_NAME, DocumentTitle(pkt));
    return AcRx::kRetOK;
  }
  AcRx::AppRetCode On_kUnloadDwgMsg(void* pkt) override {
    acutPrintf(L"%ls drawing unloaded %ls\n", TM_NAME, DocumentTitle(pkt));
    return AcRx::kRetOK;
  }
};

CTestApp g_app;

}  // namespace

#ifndef TEST_MODULE_NO_ENTRY
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) {
  return g_app.Dispatch(msg, pkt);
}
#endif

extern "C" int acrxGetApiVersion() { return TEST_MODULE_VERSION; }
