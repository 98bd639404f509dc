// The host's own commands (group ACAD): every one of them, with its flags and its line for
// HELP, in one table. The program registers the table when it starts, before any module
// loads; tests, benchmarks and fuzz targets that run the host in their own process
// register it the same way.
#pragma once

#include <span>

#include "cad/sdk/AcEd.h"

namespace cad::program {

struct HostCommandEntry {
  const wchar_t* name;  // the global and the local name
  Adesk::Int32 flags;   // ACRX_CMD_MODAL or ACRX_CMD_TRANSPARENT
  AcRxFunctionPtr function;
  const char* summary;  // UTF-8, one line, for HELP
};

// The table, in the order its commands are registered: the command stack lists them, and
// completion offers them, in this order.
std::span<const HostCommandEntry> HostCommandTable();

// Adds every command of the table to the host's command stack (acedRegCmds) and installs
// the file layer the file commands work through, once per process; later calls do nothing. A name
// already taken is a programming error and aborts with a message.
void RegisterHostCommands();

}  // namespace cad::program
