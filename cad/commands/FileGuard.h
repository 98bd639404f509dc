// What the file commands keep of each drawing's file while it is open: its lock, and how
// the file looked when read or last saved, so that a save neither overwrites what
// another session has open nor, unasked, what another program changed.
#pragma once

#include <memory>
#include <string>

#include "cad/docs/DocumentManager.h"
#include "cad/dxf/FileLock.h"

namespace cad::commands {

// Before the file at path is read as a drawing: locks it and notes how it looks; the
// drawing opened next takes that state (TakePreparedState).
void PrepareRead(const std::wstring& path);
// The state PrepareRead made for path, for the drawing just read from it (the document
// manager's file state source). Tells the user when the drawing is open in another
// session (it is then read-only) or could not be locked.
std::unique_ptr<cad::docs::DocumentFileState> TakePreparedState(const std::wstring& path);

// Whether document may be saved to path now. False, with the reason reported as an error,
// when another session has the file open ("NAME is open in another session; use
// SAVEAS."); false, after asking, when another program changed the drawing's own file
// since it was read or saved and the user does not overwrite it. On true, lock holds
// the lock taken for path (null when the drawing holds it already or none can be made).
bool MaySave(cad::docs::Document& document, const std::wstring& path,
             std::unique_ptr<cad::dxf::DrawingLock>& lock);
// After document was saved to path: the drawing holds lock (when given) and notes how its
// file looks now.
void NoteSaved(cad::docs::Document& document, const std::wstring& path,
               std::unique_ptr<cad::dxf::DrawingLock> lock);

}  // namespace cad::commands
