// U, UNDO and REDO: the current drawing's undo steps (cad/db/UndoLog.h), one per command.
// The program's command table registers them.
#pragma once

namespace cad::commands {

void RunU();
void RunUndo();
void RunRedo();

}  // namespace cad::commands
