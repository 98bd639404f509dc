/*
 * Runs commands by name and feeds them their answers. RunCommandLine reads lines at the prompt,
 * the console's transparent hook starts commands from inside another command's prompt, and
 * acedCommand turns a typed argument list into answers; all three end in RunCommand. That function
 * checks whether the command may start, keeps the stack of running commands, brackets the
 * outermost one as an undo step and reports objects left open. The stack, the quit flag, the last
 * command and the save question are unguarded globals, so the code expects one thread.
 */
#include "cad/commands/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <exception>
#include <map>
#include <numbers>
#include <utility>

#include "cad/commands/CommandStack.h"
#include "cad/db/UndoLog.h"
#include "cad/editor/Completion.h"
#include "cad/editor/Console.h"
#include "cad/editor/InputParser.h"
#include "cad/sdk/Ads.h"
#include "cad/win/Utf8.h"

namespace cad::commands {
namespace {

struct Running {
  AcRxFunctionPtr function;
  bool transparent;
};

// Innermost command last. RunCommand pushes before the call and pops after it, so an empty stack
// means that the next command is an outermost one.
std::vector<Running> g_running;
bool g_quit = false;
// The line as accepted, without its apostrophe but with any answer after the blank, so Enter after
// "HELP LINE" repeats both parts.
std::wstring g_lastCommand;
SaveQuestion g_saveQuestion;

// Commands calling commands (acedCommand) may not recurse without end.
constexpr std::size_t kMaxNesting = 16;

// How many times each object of the open drawings is open (readers, or one writer).
using OpenObjects = std::map<std::pair<const AcDbDatabase*, Adesk::UInt64>, unsigned>;

// Copies what the report needs, so that nothing in it points back into the database's own list of
// open objects.
struct OpenObject {
  std::wstring className;
  AcDbHandle handle;
  AcDb::OpenMode mode;
};

// Visits the open objects of every open drawing and does nothing when there is no document
// manager. The key pairs the database with the handle because handles are unique only within one
// drawing. A writer counts as 1, as it excludes others; otherwise the count is the number of
// readers.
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
  ForEachOpenObject(
      [&open](const auto& key, unsigned count, const AcDbOpenObjectInfo&) { open[key] = count; });
  return open;
}

// The objects open more often now than in the snapshot.
std::vector<OpenObject> OpenedSince(const OpenObjects& before) {
  std::vector<OpenObject> opened;
  ForEachOpenObject([&](const auto& key, unsigned count, const AcDbOpenObjectInfo& info) {
    const auto earlier = before.find(key);
    // An object that was open before the command is reported only if its count grew: 1 reader
    // before and 2 after is reported, 2 before and 2 after is not. This keeps a caller's open
    // objects from being blamed on the command it runs.
    if (earlier == before.end() || earlier->second < count) {
      opened.push_back(OpenObject{info.className != nullptr ? info.className : L"object",
                                  info.handle, info.mode});
    }
  });
  return opened;
}

std::wstring HandleText(const AcDbHandle& handle) {
  ACHAR text[32] = {};
  return handle.getIntoAsciiBuffer(text, 32) ? std::wstring(text) : std::wstring(L"?");
}

// Looks at the whole stack, not just the top: an ordinary command started by a transparent one
// does not make room for a second transparent command.
bool TransparentRunning() {
  for (const Running& running : g_running) {
    if (running.transparent) return true;
  }
  return false;
}

// Why the command may not run in the current space, or empty.
std::wstring SpaceRefusal(const Command& command) {
  // Without a working database there is no space to check, so the command is let through.
  // Otherwise TILEMODE 1 refuses commands flagged ACRX_CMD_NOTILEMODE, and TILEMODE 0 those
  // flagged ACRX_CMD_NOPAPERSPACE.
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

// A script that ends without QUIT leaves its changes unsaved: it says which drawings.
void ReportUnsavedDrawings() {
  cad::docs::DocumentManager* manager = cad::docs::Manager();
  if (manager == nullptr) return;
  for (std::size_t i = 0; i < manager->Count(); ++i) {
    const cad::docs::Document& document = manager->At(i);
    if (document.IsModified()) {
      cad::editor::TheConsole().PrintError(L"tallymere: the script ended with unsaved changes to " +
                                           std::wstring(document.fileName()));
    }
  }
}

}  // namespace

// Unknown, non-transparent and refused commands return before the undo step or the stack is
// touched. The refusal text is written only for kRefused, and only if the caller passed a string
// for it.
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
  // One outermost command is one undo step, whatever it runs inside.
  const bool outermost = g_running.empty();
  if (outermost) cad::db::BeginUndoStep();
  g_running.push_back(Running{function, transparently});
  // Exceptions must not pass this point: the pop and the end of the undo step below have to run on
  // failure too, or later commands would count as nested and get no undo step of their own.
  try {
    function();
  } catch (const std::exception& error) {
    ReportError(name + L" stopped: " + cad::win::DecodeUtf8Or(error.what()));
  } catch (...) {
    ReportError(name + L" stopped by an unexpected failure.");
  }
  g_running.pop_back();
  if (outermost) cad::db::EndUndoStep(name);
  for (const OpenObject& object : OpenedSince(before)) {
    ReportError(name + L" left " + object.className + L" " + HandleText(object.handle) +
                L" open for " + (object.mode == AcDb::kForWrite ? L"write." : L"read."));
  }
  // kDone means that the command was started and has ended, even by an exception. Such a failure
  // shows only through ReportError.
  return RunStatus::kDone;
}

std::vector<AcRxFunctionPtr> RunningFunctions() {
  std::vector<AcRxFunctionPtr> functions;
  for (const Running& running : g_running) functions.push_back(running.function);
  return functions;
}

int RunCommandLine() {
  cad::editor::Console& console = cad::editor::TheConsole();
  // The hook returns an empty string for success and otherwise the message to show. A refusal
  // leaves the switch and returns the text RunCommand filled in.
  console.SetTransparentHook([](const std::wstring& name) {
    std::wstring refusal;
    switch (RunCommand(name, true, &refusal)) {
      case RunStatus::kDone:
        return std::wstring();
      case RunStatus::kUnknown:
        return L"Unknown command \"" + name + L"\".";
      case RunStatus::kNotTransparent:
        return std::wstring(Commands().Find(name)->localName()) + L" cannot be used transparently.";
      case RunStatus::kRefused:
        break;
    }
    return refusal;
  });
  cad::editor::SetCommandWords([] {
    std::vector<std::wstring> names;
    for (const Command* command : Commands().All()) names.emplace_back(command->localName());
    return names;
  });
  // Cleared here so that a quit from an earlier run does not end this loop before its first
  // prompt.
  g_quit = false;
  while (!g_quit) {
    std::wstring line;
    const cad::editor::ReadStatus status = console.ReadCommand(L"Command: ", line);
    if (status == cad::editor::ReadStatus::kEnd) {
      // Ctrl-D at a terminal is QUIT, with its questions; cancelled, the prompt stays.
      if (console.TerminalInputEnded() && RunCommand(L"QUIT", false) == RunStatus::kDone) continue;
      // Reached when the input ended without a terminal's Ctrl-D, or when QUIT could not be run.
      break;
    }
    if (status == cad::editor::ReadStatus::kCancel) {
      // A script's transcript shows the line itself already.
      if (console.IsInteractive()) console.Print(L"*Cancel*\n");
      continue;
    }
    if (line.empty() && g_lastCommand.empty()) continue;
    const bool apostrophe = !line.empty() && line[0] == L'\'';
    const std::wstring name = line.empty() ? g_lastCommand : apostrophe ? line.substr(1) : line;
    const Command* command = Commands().Find(name);
    // As a blank ends an input at a CAD command line, "HELP LINE" is HELP answered LINE.
    std::wstring answer;
    // The full line is tried as a name first, and split only if that fails. For "HELP LINE" blank
    // is 4, which gives the command HELP and the answer "LINE".
    std::size_t blank = name.find(L' ');
    // A trailing blank stays part of the name: there is no answer after it.
    if (command == nullptr && blank != std::wstring::npos && blank > 0 &&
        !cad::editor::TrimBlanks(std::wstring_view(name).substr(blank)).empty()) {
      command = Commands().Find(name.substr(0, blank));
      answer = name.substr(blank + 1);
    } else {
      // npos now stands for "no answer", and it makes substr(0, blank) below yield the whole name.
      blank = std::wstring::npos;
    }
    if (command == nullptr) {
      console.Reject(L"Unknown command \"" + name + L"\". Type HELP for the list of commands.");
      continue;
    }
    if (apostrophe && !command->IsTransparent()) {
      console.Reject(std::wstring(command->localName()) + L" cannot be used transparently.");
      continue;
    }
    // Set before the run, so Enter also repeats a command that was refused or failed.
    g_lastCommand = name;
    if (blank != std::wstring::npos) console.PushInput({answer});
    std::wstring refusal;
    if (RunCommand(name.substr(0, blank), false, &refusal) == RunStatus::kRefused)
      console.Reject(refusal);
    // An answer still pending after the command must go, or the next prompt would take it as its
    // input.
    if (blank != std::wstring::npos && console.DropInput(0) > 0)
      PrintLine(L"\"" + answer + L"\" was not asked for by " + name.substr(0, blank) +
                L"; dropped.");
  }
  // Both callbacks are taken out again, so the console and the completion stop calling into this
  // loop once it has returned.
  console.SetTransparentHook(nullptr);
  cad::editor::SetCommandWords(nullptr);
  if (!g_quit && !console.IsInteractive()) ReportUnsavedDrawings();
  return console.ExitStatus();
}

void RequestQuit() { g_quit = true; }

void SetSaveQuestion(SaveQuestion question) { g_saveQuestion = std::move(question); }

bool ConfirmClose(cad::docs::Document& document) {
  // A drawing without changes, or a host that has set no question, closes without asking.
  if (!document.IsModified() || !g_saveQuestion) return true;
  return g_saveQuestion(document);
}

void ReportError(const std::wstring& message) {
  cad::editor::Console& console = cad::editor::TheConsole();
  console.PrintLine(L"Error: " + message);
  console.MarkFailed();
}

void PrintLine(const std::wstring& text) { cad::editor::TheConsole().PrintLine(text); }

namespace {

int RunCommandWithAnswers(const std::wstring& name, const std::vector<std::wstring>& answers) {
  cad::editor::Console& console = cad::editor::TheConsole();
  // Answers still pending belong to a command further out; this command's go before them.
  const std::size_t outer = console.PendingInput();
  console.PushInput(answers);
  std::wstring refusal;
  const RunStatus status = RunCommand(name, false, &refusal);
  // Dropping comes before the status checks, so the answers of an unknown or refused command are
  // removed too. With 2 answers pending outside, 3 pushed and 1 used, the 2 left over go and the
  // outer 2 stay.
  const std::size_t dropped = console.DropInput(outer);
  if (status == RunStatus::kUnknown) {
    PrintLine(L"Unknown command \"" + name + L"\".");
    return RTERROR;
  }
  if (status == RunStatus::kRefused) {
    ReportError(refusal);
    return RTERROR;
  }
  if (console.RunEnded()) return RTCAN;
  if (dropped > 0) {
    PrintLine(std::to_wstring(dropped) + (dropped == 1 ? L" answer" : L" answers") + L" to " +
              name + L" left over when it ended; dropped.");
  }
  return RTNORM;
}

// More values than any command asks for: the list has lost its RTNONE.
constexpr std::size_t kMaxAnswers = 1000;

std::wstring NumberText(double value) {
  char text[32];
  // to_chars writes the shortest text that reads back as the same double, with a point whatever
  // the locale: 2.0 becomes "2" and 0.1 becomes "0.1". The longest such text fits in 32
  // characters. It adds no terminating zero, hence the end pointer.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::wstring(text, result.ptr);
}

std::wstring PointText(const ads_real* point, bool withZ) {
  std::wstring text = NumberText(point[X]) + L"," + NumberText(point[Y]);
  if (withZ) text += L"," + NumberText(point[Z]);
  return text;
}

// The command name and the answers after it, as the prompts take them typed; false for a
// list this host cannot feed (nothing runs then).
bool ReadCommandList(int rtype, va_list args, std::wstring& name,
                     std::vector<std::wstring>& answers) {
  if (rtype != RTSTR) return false;
  const ACHAR* typed = va_arg(args, const ACHAR*);
  if (typed == nullptr || *typed == 0) return false;
  name = typed;
  for (;;) {
    const int type = va_arg(args, int);
    if (type == RTNONE || type == 0) return true;
    // Tested after the end marker, so a list of exactly 1000 answers is still accepted.
    if (answers.size() >= kMaxAnswers) return false;
    switch (type) {
      case RTSTR: {
        const ACHAR* text = va_arg(args, const ACHAR*);
        if (text == nullptr) return false;
        answers.emplace_back(text);
        break;
      }
      case RTREAL:
      case RTANG: {
        // For RTANG a value of pi/2 gives 0.5 and then the answer "90".
        const double value = va_arg(args, double);
        if (!std::isfinite(value)) return false;
        // Angles are typed in degrees here; dividing first keeps whole fractions of a turn exact.
        answers.push_back(NumberText(type == RTANG ? value / std::numbers::pi * 180.0 : value));
        break;
      }
      case RTSHORT:
      case RTLONG:
        // A short passed through an ellipsis arrives promoted to int, so both types are read
        // alike.
        answers.push_back(std::to_wstring(va_arg(args, int)));
        break;
      case RTPOINT:
      case RT3DPOINT: {
        const ads_real* point = va_arg(args, const ads_real*);
        if (point == nullptr) return false;
        // For RTPOINT the third coordinate is neither checked nor read: (1, 2.5) becomes "1,2.5",
        // while RT3DPOINT with z = 0 gives "1,2.5,0".
        for (int i = 0; i < (type == RT3DPOINT ? 3 : 2); ++i) {
          if (!std::isfinite(point[i])) return false;
        }
        answers.push_back(PointText(point, type == RT3DPOINT));
        break;
      }
      // The size of an unknown type's value is not known, so the arguments after it cannot be read
      // either and the whole list is given up.
      default:
        return false;
    }
  }
}

}  // namespace

}  // namespace cad::commands

// The list is read to its end before anything runs, so a bad value late in it leaves no
// half-answered command behind. RTSTR, L"ERASE", RTSTR, L"ALL", RTNONE gives the name ERASE and
// the one answer "ALL".
extern "C" int acedCommand(int rtype, ...) {
  va_list args;
  va_start(args, rtype);
  std::wstring name;
  std::vector<std::wstring> answers;
  const bool taken = cad::commands::ReadCommandList(rtype, args, name, answers);
  va_end(args);
  if (!taken) return RTERROR;
  return cad::commands::RunCommandWithAnswers(name, answers);
}
