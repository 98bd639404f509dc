// Replacing a file so that a failure at any point leaves the old one as it was.
#pragma once

#include <functional>
#include <string>

#include "cad/dxf/Writer.h"

namespace cad::dxf {

// The backup name of path: its extension replaced by ".bak" ("plan.dxf" -> "plan.bak"),
// or ".bak" added to a name that ends in it ("X.bak" -> "X.bak.bak").
std::string BackupPath(const std::string& path);

// Writes a new file at path from what produce hands to its sink. The bytes go to a
// file created exclusively beside the target; only when produce returned true and the
// file is complete and flushed is it renamed over the target. The target is the file a
// symbolic link at path points to (the link stays); it keeps the old file's permissions
// and, where allowed, its owner; the old file is kept as BackupPath(target). A file that
// exists and that the user may not write, or that has no write permission bit (even for
// root), is not replaced (*error "<path> is read-only."). A file-size limit makes the
// write fail rather than kill the program (SIGXFSZ is ignored from then on). Each save
// holds a lock on its temporary file; temporary files beside the target that no save
// holds (left by a killed one) are removed. Returns false with *error saying why
// ("<path>: <reason>") when anything fails; then the old file is untouched and no
// temporary file of this save remains.
bool SaveFileSafely(const std::string& path, const std::function<bool(const ByteSink&)>& produce,
                    std::string* error);

}  // namespace cad::dxf
