// Replacing a file so that a failure at any point leaves the old one as it was.
#pragma once

#include <functional>
#include <string>

#include "cad/dxf/Writer.h"

namespace cad::dxf {

// The backup name of path: its extension replaced by ".bak" ("plan.dxf" -> "plan.bak").
std::string BackupPath(const std::string& path);

// Writes a new file at path from what produce hands to its sink. The bytes go to a
// file created exclusively beside the target; only when produce returned true and the
// file is complete and flushed is it renamed over the target. The target is the file a
// symbolic link at path points to (the link stays); it keeps the old file's permissions
// and, where allowed, its owner; the old file is kept as BackupPath(target). Returns
// A file that exists and may not be written is not replaced. Returns
// false with *error saying why ("<path>: <reason>") when anything fails; then the old
// file is untouched and no temporary file remains.
bool SaveFileSafely(const std::string& path, const std::function<bool(const ByteSink&)>& produce,
                    std::string* error);

}  // namespace cad::dxf
