// DXF drawings in and out of the database: what the database models (texts, lines,
// lightweight polylines, block references, layers, text styles, block records, a few
// header values) becomes its objects; everything else stays in the file image that the
// database carries, and is written back as read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cad/dxf/Writer.h"
#include "cad/sdk/AcDbDatabase.h"
#include "cad/sdk/WinApi.h"

namespace cad::dxf {

// When the objects of plain entities of the layouts (texts, lines) are made: when first
// needed (opened, peeked, written, undone), from the image (the load checks their values
// and measures their boxes all the same), or all while the file is read. Either way the
// drawing is the same.
enum class Making { kWhenNeeded, kAtLoad };

// Reads the ASCII DXF file at path into a new database that carries the file's image.
// On failure returns null and sets *error ("<path>, line <n>: <what>"); nothing is opened.
std::unique_ptr<AcDbDatabase> ReadDrawing(const std::string& path, std::string* error,
                                          Making making = Making::kWhenNeeded);
// The same for bytes already in memory; fileName only names the file in messages.
std::unique_ptr<AcDbDatabase> ReadDrawingFromBytes(std::string bytes, std::string_view fileName,
                                                   std::string* error,
                                                   Making making = Making::kWhenNeeded);

// Writes the database in the version and encoding it was read in: unchanged objects as
// their bytes, changed ones with only their changed groups rewritten, new ones in full
// with fresh handles (none when the file has no handles), erased ones left out. A
// database no file was read into is written as an R2018 drawing. No object may be open
// for write. Returns false (with *error) when the sink refuses the bytes.
bool WriteDrawing(AcDbDatabase& db, const ByteSink& sink, std::string* error);
// What WriteDrawing writes, as one string; nothing (with *error) when it fails.
std::optional<std::string> DrawingBytes(AcDbDatabase& db, std::string* error);

// Writes the database to path by SaveFileSafely (cad/dxf/SafeSave.h).
bool SaveDrawing(AcDbDatabase& db, const std::string& path, std::string* error);

// The $ACADVER the database will be written in ("AC1015").
std::string DrawingVersion(const AcDbDatabase& db);

// The code page the drawing's $DWGCODEPAGE names (also in a UTF-8 file), or the host's
// ANSI code page when it names none this host knows or no file was read.
UINT DrawingCodePage(const AcDbDatabase& db);

// The $DWGCODEPAGE the database's file names ("ANSI_936"); for a file that names none,
// the name of the code page its texts are read in.
std::string DrawingCodePageName(const AcDbDatabase& db);

}  // namespace cad::dxf
