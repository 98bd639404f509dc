// The module's application object: receives the host's application messages through
// acrxEntryPoint, registers the module's commands at load and removes them at unload.
#pragma once

#include "cad/sdk/Arx.h"

class CTallymereApp : public AcRxArxApp {
 public:
  // Unlocks the module, declares it MDI aware, registers the command table and, when the
  // application "Tallymere" is registered with the host, the shortcut alias named by the
  // last two characters of its description (printed on load). Answers kRetOK.
  AcRx::AppRetCode On_kInitAppMsg(void* pkt) override;
  // Removes the commands and the alias and prints the unload message. Answers kRetOK.
  AcRx::AppRetCode On_kUnloadAppMsg(void* pkt) override;
};
