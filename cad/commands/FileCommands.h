// The drawing file commands: OPEN, QSAVE, SAVE and SAVEAS (both RunSaveAs), DXFOUT, the
// save question that CLOSE and QUIT ask, and the reader the document manager opens
// drawings with. The program's command table registers the commands and installs the
// question and the reader.
#pragma once

namespace cad::commands {

void RunOpen();
void RunQsave();
void RunSaveAs();
void RunDxfOut();

// Makes the document manager open drawings through the DXF reader (with the file guard
// that lets a later save check the file) and CLOSE and QUIT ask to save.
void InstallFileLayer();
// With true, drawings opened from then on make every entity as they are read (for the
// desktop window, which draws every entity once a drawing opens: each is then read once
// instead of checked at load and read again when drawn).
void MakeEntitiesAtLoad(bool atLoad);

}  // namespace cad::commands
