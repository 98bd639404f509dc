/*
 * Runs steps of the current drawing's undo log backwards or forwards and prints the name of each
 * step it ran. Both directions first go through UndoableDrawing, which refuses while objects are
 * open. The log does the work and returns the names, so an empty list means there was nothing to
 * do.
 */
#include "cad/commands/UndoCommands.h"

#include <string>
#include <vector>

#include "cad/commands/CommandLine.h"
#include "cad/db/UndoLog.h"
#include "cad/sdk/AcDbDatabase.h"
#include "cad/sdk/Ads.h"

namespace cad::commands {
namespace {

// The current drawing's database when undo may touch it now; else null, with a message.
AcDbDatabase* UndoableDrawing() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (db == nullptr) return nullptr;
  if (db->openObjectCount() != 0) {
    ReportError(L"Objects of the drawing are still open; nothing is undone or redone.");
    return nullptr;
  }
  return db;
}

void Undo(std::size_t count) {
  AcDbDatabase* db = UndoableDrawing();
  if (db == nullptr) return;
  const std::vector<std::wstring> names = db->hostUndoLog().Undo(count);
  if (names.empty()) {
    PrintLine(L"Nothing to undo.");
    return;
  }
  for (const std::wstring& name : names) PrintLine(L"Undone: " + name);
  // Fewer names than asked for means the log ran out: 5 asked with 3 recorded prints three names,
  // then this line.
  if (names.size() < count) PrintLine(L"Everything has been undone.");
}

}  // namespace

void RunU() { Undo(1); }

void RunUndo() {
  // Zero and negative numbers are refused at the prompt, so the cast to an unsigned count below
  // cannot wrap.
  acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
  int count = 1;
  const int status = acedGetInt(L"Enter the number of operations to undo <1>: ", &count);
  if (status == RTNONE) {
    count = 1;
  } else if (status != RTNORM) {
    return;
  }
  Undo(static_cast<std::size_t>(count));
}

void RunRedo() {
  AcDbDatabase* db = UndoableDrawing();
  if (db == nullptr) return;
  const std::vector<std::wstring> names = db->hostUndoLog().Redo();
  if (names.empty()) {
    PrintLine(L"Nothing to redo.");
    return;
  }
  for (const std::wstring& name : names) PrintLine(L"Redone: " + name);
}

}  // namespace cad::commands
