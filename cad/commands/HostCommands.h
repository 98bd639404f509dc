// The host's own commands for the command line, its drawings and the end of a run: HELP,
// NEW, CLOSE, QUIT, DOCS and SWITCH. The program's command table registers them.
#pragma once

namespace cad::commands {

void RunHelp();
void RunNew();
void RunClose();
void RunQuit();
void RunDocs();
void RunSwitch();

}  // namespace cad::commands
