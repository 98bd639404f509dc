// The drawing file commands: OPEN, QSAVE, SAVE and SAVEAS (both RunSaveAs), DXFOUT, the
// save question that CLOSE and QUIT ask, and the reader the document manager opens
// drawings with. The program's command table registers the commands; the library installs
// the question and the reader when it is loaded.
#pragma once

namespace cad::commands {

void RunOpen();
void RunQsave();
void RunSaveAs();
void RunDxfOut();

}  // namespace cad::commands
