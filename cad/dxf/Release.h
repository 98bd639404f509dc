// Writing a drawing in another DXF release than the one it is kept in (DXFOUT).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cad/sdk/AcDbDatabase.h"

namespace cad::dxf {

// True for the $ACADVER values a drawing can be written in by SaveDrawingInRelease:
// "AC1015" (R2000: texts in the code page $DWGCODEPAGE names) and "AC1032" (R2018: UTF-8).
bool IsWritableRelease(std::string_view version);

// The bytes SaveDrawingInRelease writes; nothing (with *error) when it would refuse.
std::optional<std::string> DrawingInRelease(AcDbDatabase& db, std::string_view version,
                                            std::string* error);

// Writes the database to path (by SaveFileSafely) as a file of release version: the
// drawing as it would be saved, with $ACADVER naming version and every text value
// re-encoded for it (characters the code page lacks as \U+XXXX). Only a drawing kept in
// a release from R2000 to R2018 can change its release; groups of later releases stay
// as they are. The database keeps its own release. False with *error otherwise.
bool SaveDrawingInRelease(AcDbDatabase& db, const std::string& path, std::string_view version,
                          std::string* error);

}  // namespace cad::dxf
