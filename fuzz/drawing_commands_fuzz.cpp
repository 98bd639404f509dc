// Arbitrary bytes as a script for the drawing commands (TEXT, LINE, DONUT, -BLOCK, -INSERT,
// ERASE, -LAYER, TILEMODE, LIST) over a fresh drawing. A line whose first byte is a control
// character names the command of that index, so that runs of commands come quickly; every
// other line is typed as it is. After each command no object may be left open, and every
// entity must still describe itself and give its extents.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "cad/commands/CommandLine.h"
#include "cad/commands/CommandStack.h"
#include "cad/commands/DrawingCommands.h"
#include "cad/commands/ListCommand.h"
#include "cad/editor/Console.h"
#include "cad/sdk/AcDb.h"

// The command line's two print calls, as the program has them; its loop is not needed.
namespace cad::commands {
void ReportError(const std::wstring& message) {
  cad::editor::Console& console = cad::editor::TheConsole();
  console.Print(L"Error: " + message + L"\n");
  console.MarkFailed();
}
void PrintLine(const std::wstring& text) { cad::editor::TheConsole().Print(text + L"\n"); }
}  // namespace cad::commands

namespace {

// The commands driven, by the names the program's command table gives them. That table
// needs the whole host, which is not compiled in; so these are registered on their own.
const struct {
  const char* name;
  AcRxFunctionPtr function;
} kCommands[] = {
    {"TEXT", &cad::commands::RunText},      {"LINE", &cad::commands::RunLine},
    {"DONUT", &cad::commands::RunDonut},    {"-BLOCK", &cad::commands::RunBlock},
    {"-INSERT", &cad::commands::RunInsert}, {"ERASE", &cad::commands::RunErase},
    {"-LAYER", &cad::commands::RunLayer},   {"TILEMODE", &cad::commands::RunTilemode},
    {"LIST", &cad::commands::RunList},
};

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

std::string ExpandCommands(const std::uint8_t* data, std::size_t size) {
  std::string script;
  bool lineStart = true;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (lineStart && data[i] < 0x20 && c != '\n' && c != '\t') {
      script += kCommands[data[i] % std::size(kCommands)].name;
    } else {
      script += c;
    }
    lineStart = c == '\n';
  }
  return script;
}

void CheckDrawing(AcDbDatabase& db) {
  if (db.openObjectCount() != 0) __builtin_trap();
  for (const AcDbObjectId spaceId : {db.modelSpaceId(), db.paperSpaceId()}) {
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, spaceId, AcDb::kForRead) != Acad::eOk) __builtin_trap();
    for (const AcDbObjectId id : space->entityIds()) {
      AcDbEntity* entity = nullptr;
      if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead, true) != Acad::eOk) __builtin_trap();
      AcDbExtents extents;
      entity->getGeomExtents(extents);
      if (cad::commands::DescribeEntity(*entity).empty()) __builtin_trap();
      entity->close();
    }
    space->close();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const auto& command : kCommands) {
    const std::wstring name(command.name, command.name + std::strlen(command.name));
    if (cad::commands::Commands().AddHostCommand(name, ACRX_CMD_MODAL, command.function, "") !=
        Acad::eOk) {
      __builtin_trap();
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NullBuffer sink;
  static std::ostream out(&sink);
  cad::editor::Console& console = cad::editor::TheConsole();
  console.SetOutput(out, out);
  console.SetSource(cad::editor::MakeStringSource(ExpandCommands(data, size), "fuzz"));
  auto db = std::make_unique<AcDbDatabase>();
  acdbHostApplicationServices()->setWorkingDatabase(db.get());
  for (;;) {
    std::wstring line;
    const cad::editor::ReadStatus status = console.ReadCommand(L"Command: ", line);
    if (status == cad::editor::ReadStatus::kEnd) break;
    if (status != cad::editor::ReadStatus::kLine) continue;
    cad::commands::Command* command = cad::commands::Commands().Find(line);
    if (command == nullptr) {
      if (!console.Reject(L"Unknown command")) break;
      continue;
    }
    command->functionAddr()();
    CheckDrawing(*db);
  }
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return 0;
}
