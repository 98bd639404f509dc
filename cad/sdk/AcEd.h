// The editor: command stack, acedCommand.
#pragma once

#include "cad/sdk/AcDb.h"
#include "cad/sdk/AcRx.h"
#include "cad/sdk/AdeskTypes.h"
#include "cad/sdk/Ads.h"
#include "cad/sdk/WinApi.h"

// Command flags (addCommand's commandFlags), combinable.
#define ACRX_CMD_MODAL 0x00000000
// May be started at a prompt of another command by typing it with a leading apostrophe.
#define ACRX_CMD_TRANSPARENT 0x00000001
#define ACRX_CMD_USEPICKSET 0x00000002
#define ACRX_CMD_REDRAW 0x00000004
#define ACRX_CMD_NOPERSPECTIVE 0x00000008
#define ACRX_CMD_NOMULTIPLE 0x00000010
// Refused while the drawing's tile mode is on (model space).
#define ACRX_CMD_NOTILEMODE 0x00000020
// Refused while paper space is the current space.
#define ACRX_CMD_NOPAPERSPACE 0x00000040

// A command function: called by the host, without arguments, when the command runs.
typedef void (*AcRxFunctionPtr)();

// Context menus of a command; the host never calls into one.
class AcEdUIContext {
 public:
  virtual ~AcEdUIContext() = default;
};

// One registered command.
class AcEdCommand {
 public:
  virtual ~AcEdCommand() = default;
  virtual AcRxFunctionPtr functionAddr() const = 0;
  virtual Adesk::Int32 commandFlags() const = 0;
  virtual int functionCode() const = 0;
  virtual HINSTANCE resourceHandle() const = 0;
  virtual AcEdUIContext* UIContext() const = 0;
  virtual const ACHAR* globalName() const = 0;
  virtual const ACHAR* localName() const = 0;
  virtual const ACHAR* groupName() const = 0;
};

// The host's command stack. A command is found by its local name, by its global name,
// or by its global name typed with one extra leading underscore; case is ignored.
// Groups are searched newest first.
class AcEdCommandStack {
 public:
  virtual ~AcEdCommandStack() = default;

  // The command stack held in the system registry under ACRX_COMMAND_DOCK.
  static AcEdCommandStack* cast(void* service) { return static_cast<AcEdCommandStack*>(service); }

  // Registers a command in a group (the group is created on first use). Fails with
  // eInvalidInput for a missing name or function and with eDuplicateKey when the
  // global or local name is already taken by any command; the name then stays with
  // its owner. cmdPtrRet, when given, receives the new command.
  virtual Acad::ErrorStatus addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName,
                                       const ACHAR* cmdLocalName, Adesk::Int32 commandFlags,
                                       AcRxFunctionPtr functionAddr,
                                       AcEdUIContext* UIContext = nullptr, int fcode = -1,
                                       HINSTANCE hResourceHandle = nullptr,
                                       AcEdCommand** cmdPtrRet = nullptr) = 0;

  // Removes the command with that global name from that group: eOk, or eKeyNotFound.
  // A group left empty is removed with it.
  virtual Acad::ErrorStatus removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName) = 0;

  // Removes every command of a group: eOk, or eKeyNotFound.
  virtual Acad::ErrorStatus removeGroup(const ACHAR* groupName) = 0;

  // The command of that global (globalFlag true) or local name, in any group; null when
  // there is none.
  virtual AcEdCommand* lookupCmd(const ACHAR* cmdName, bool globalFlag) = 0;
};

// The host's command stack; never null while the host runs.
AcEdCommandStack* acedRegCmdsInstance();
#define acedRegCmds (acedRegCmdsInstance())

// Runs a command as if typed at the command prompt, inside the command that calls it:
//   acedCommand(RTSTR, L"NAME", [type, value, ...,] RTNONE)   (0 ends the list too)
// The values after the name answer the command's prompts, in order, before the user's
// input; each is echoed after its prompt as if typed, and none counts as a script line
// in error positions. RTSTR a text (L"" is Enter alone; L"'NAME" a transparent
// command), RTREAL a number, RTANG an angle in radians (answered in degrees), RTSHORT
// and RTLONG an int, RTPOINT a pointer to an ads_point (x,y), RT3DPOINT one (x,y,z).
// When the values run out, the prompts read the user's input; values left when the
// command ends are dropped with a message on the command line.
// Returns RTNORM when the command ran, RTCAN when the run ended during it (a script
// failed or ran out), RTERROR for an unknown command, a command not allowed now, an
// empty or null name or text, a value type other than those, a number that is not
// finite, or more than 1000 values; nothing runs then.
extern "C" int acedCommand(int rtype, ...);
