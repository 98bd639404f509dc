#include "cad/commands/CommandLine.h"

#include <cstdarg>
#include <exception>
#include <map>
#include <utility>

#include "cad/commands/CommandStack.h"
#include "cad/editor/Utf8.h"
#include "cad/editor/Console.h"
#include "cad/sdk/Ads.h"

namespace cad::commands {
namespace {

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring wide;
  return cad::editor::DecodeUtf8(text, wide) ? wide : std::wstring(L"(text not in UTF-8)");
}

struct Running {
  AcRxFunctionPtr function;
  bool transparent;
};

std::vector<Running> g_running;
bool g_quit = false;
std::wstring g_lastCommand;
SaveQuestion g_saveQuestion;

// Commands calling commands (acedCommand) may not recurse without end.
constexpr std::size_t kMaxNesting = 16;

// How many times each object of the open drawings is open (readers, or one writer).
using OpenObjects = std::map<std::pair<const AcDbDatabase*, Adesk::UInt64>, unsigned>;

struct OpenObject {
  std::wstring className;
  AcDbHandle handle;
  AcDb::OpenMode mode;
};

template <class Visit>
void ForEachOpenObject(Visit visit) {
  cad::docs::DocumentManager* manager = cad::docs::Manager();
  if (manager == nullptr) return;
  for (std::size_t i = 0; i < manager->Count(); ++i) {
    const AcDbDatabase* database = manager->At(i).database();
    if (database == nullptr || database->openObjectCount() == 0) continue;
    for (const AcDbOpenObjectInfo& info : database->openObjects()) {
      const unsigned count = info.mode == AcDb::kForWrite ? 1u : info.readers;
      visit(std::make_pair(database, info.handle.value()), count, info);
    }
  }
}

OpenObjects SnapshotOpenObjects() {
  OpenObjects open;
  ForEachOpenObject([&open](const auto& key, unsigned count, const AcDbOpenObjectInfo&) { open[key] = count; });
  return open;
}

// The objects open more often now than in the snapshot.
std::vector<OpenObject> OpenedSince(const OpenObjects& before) {
  std::vector<OpenObject> opened;
  ForEachOpenObject([&](const auto& key, unsigned count, const AcDbOpenObjectInfo& info) {
    const auto earlier = before.find(key);
    if (earlier == before.end() || earlier->second < count) {
      opened.push_back(OpenObject{info.className != nullptr ? info.className : L"object", info.handle, info.mode});
    }
  });
  return opened;
}

std::wstring HandleText(const AcDbHandle& handle) {
  ACHAR text[32] = {};
  return handle.getIntoAsciiBuffer(text, 32) ? std::wstring(text) : std::wstring(L"?");
}

bool TransparentRunning() {
  for (const Running& running : g_running) {
    if (running.transparent) return true;
  }
  return false;
}

// Why the command may not run in the current space, or empty.
std::wstring SpaceRefusal(const Command& command) {
  const AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
  if (database == nullptr) return {};
  const std::wstring name = command.localName();
  if ((command.commandFlags() & ACRX_CMD_NOTILEMODE) != 0 && database->tilemode()) {
    return name + L" cannot be used while TILEMODE is 1.";
  }
  if ((command.commandFlags() & ACRX_CMD_NOPAPERSPACE) != 0 && !database->tilemode()) {
    return name + L" cannot be used in paper space.";
  }
  return {};
}

int RunCommandWithAnswers(const std::wstring& name);

}  // namespace

RunStatus RunCommand(const std::wstring& typed, bool transparently, std::wstring* refusal) {
  const Command* command = Commands().Find(typed);
  if (command == nullptr) return RunStatus::kUnknown;
  if (transparently && !command->IsTransparent()) return RunStatus::kNotTransparent;
  const std::wstring name = command->localName();
  std::wstring why;
  if (transparently && TransparentRunning()) {
    why = L"A transparent command is running already; " + name + L" cannot start inside it.";
  } else if (g_running.size() >= kMaxNesting) {
    why = L"Commands are nested too deeply; " + name + L" does not run.";
  } else {
    why = SpaceRefusal(*command);
  }
  if (!why.empty()) {
    if (refusal != nullptr) *refusal = why;
    return RunStatus::kRefused;
  }
  // The command may remove itself (a module unloading) while it runs: keep copies.
  const AcRxFunctionPtr function = command->functionAddr();
  const OpenObjects before = SnapshotOpenObjects();
  g_running.push_back(Running{function, transparently});
  try {
    function();
  } catch (const std::exception& error) {
    ReportError(name + L" stopped: " + Utf8ToWide(error.what()));
  } catch (...) {
    ReportError(name + L" stopped by an unexpected failure.");
  }
  g_running.pop_back();
  for (const OpenObject& object : OpenedSince(before)) {
    ReportError(name + L" left " + object.className + L" " + HandleText(object.handle) + L" open for " +
                (object.mode == AcDb::kForWrite ? L"write." : L"read."));
  }
  return RunStatus::kDone;
}

std::vector<AcRxFunctionPtr> RunningFunctions() {
  std::vector<AcRxFunctionPtr> functions;
  for (const Running& running : g_running) functions.push_back(running.function);
  return functions;
}

int RunCommandLine() {
  cad::editor::Console& console = cad::editor::TheConsole();
  console.SetTransparentHook([](const std::wstring& name) {
    const std::wstring typed = !name.empty() && name[0] == L'\'' ? name.substr(1) : name;
    std::wstring refusal;
    const RunStatus status = RunCommand(typed, true, &refusal);
    if (status == RunStatus::kRefused) PrintLine(refusal);
    return status == RunStatus::kDone;
  });
  g_quit = false;
  while (!g_quit) {
    std::wstring line;
    const cad::editor::ReadStatus status = console.ReadCommand(L"Command: ", line);
    if (status == cad::editor::ReadStatus::kEnd) break;
    if (status == cad::editor::ReadStatus::kCancel) {
      // A script's transcript shows the line itself already.
      if (console.IsInteractive()) console.Print(L"*Cancel*\n");
      continue;
    }
    if (line.empty() && g_lastCommand.empty()) continue;
    const bool apostrophe = !line.empty() && line[0] == L'\'';
    const std::wstring name = line.empty() ? g_lastCommand : apostrophe ? line.substr(1) : line;
    const Command* command = Commands().Find(name);
    if (command == nullptr) {
      console.Reject(L"Unknown command \"" + name + L"\". Type HELP for the list of commands.");
      continue;
    }
    if (apostrophe && !command->IsTransparent()) {
      console.Reject(std::wstring(command->localName()) + L" cannot be used transparently.");
      continue;
    }
    g_lastCommand = name;
    std::wstring refusal;
    if (RunCommand(name, false, &refusal) == RunStatus::kRefused) console.Reject(refusal);
  }
  console.SetTransparentHook(nullptr);
  return console.ExitStatus();
}

void RequestQuit() { g_quit = true; }

void SetSaveQuestion(SaveQuestion question) { g_saveQuestion = std::move(question); }

bool ConfirmClose(cad::docs::Document& document) {
  if (!document.IsModified() || !g_saveQuestion) return true;
  return g_saveQuestion(document);
}

void ReportError(const std::wstring& message) {
  cad::editor::Console& console = cad::editor::TheConsole();
  console.Print(L"Error: " + message + L"\n");
  console.MarkFailed();
}

void PrintLine(const std::wstring& text) { cad::editor::TheConsole().Print(text + L"\n"); }

namespace {

int RunCommandWithAnswers(const std::wstring& name) {
  std::wstring refusal;
  const RunStatus status = RunCommand(name, false, &refusal);
  if (status == RunStatus::kUnknown) {
    PrintLine(L"Unknown command \"" + name + L"\".");
    return RTERROR;
  }
  if (status == RunStatus::kRefused) {
    ReportError(refusal);
    return RTERROR;
  }
  return cad::editor::TheConsole().RunEnded() ? RTCAN : RTNORM;
}

}  // namespace

}  // namespace cad::commands

extern "C" int acedCommand(int rtype, ...) {
  if (rtype != RTSTR) return RTERROR;
  va_list args;
  va_start(args, rtype);
  const ACHAR* name = va_arg(args, const ACHAR*);
  const int next = va_arg(args, int);
  va_end(args);
  // Answers after the name would have to reach the command's prompts; this host takes
  // the command name alone.
  if (name == nullptr || *name == 0 || (next != RTNONE && next != 0)) return RTERROR;
  return cad::commands::RunCommandWithAnswers(name);
}
