// A picture of a drawing's current space as an SVG document: lines, single-line texts
// (height, rotation, width factor, obliquing, justification; control codes shown as
// cad/db/TextDisplay.h reads them), lightweight polylines with their bulges and widths
// (a closed two-arc polyline as wide as its diameter, a rebar dot, as a filled disc),
// block references with their blocks' contents, each entity in its colour (ByLayer:
// its layer's; ByBlock: its reference's). y points up as in the drawing. Texts name the
// font family WenQuanYi Micro Hei, then a generic sans-serif.
//
// Every entity drawn at the top level is one element whose class is its DXF type (LINE,
// TEXT, LWPOLYLINE, INSERT) inside the group with id "entities"; blocks are defined once
// in <defs> and referenced by <use>. Entities of other types are left out and counted.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>

#include "cad/sdk/AcDbDatabase.h"

namespace cad::commands {

struct SvgOptions {
  // Only the entities whose boxes meet this window (corners in any order), which also
  // frames the picture; without one, everything, framed by its extents.
  std::optional<AcDbExtents> window;
  // Entities drawn marked: highlighted and framed by a dashed box.
  std::unordered_set<AcDbObjectId> marked;
};

struct SvgCounts {
  std::size_t lines = 0;
  std::size_t texts = 0;
  std::size_t polylines = 0;
  std::size_t references = 0;
  std::size_t others = 0;  // entities of types the picture leaves out
};

// The SVG document (UTF-8) of the database's current space; counts says what it holds
// at the top level.
std::string DrawSvgPicture(AcDbDatabase& database, const SvgOptions& options, SvgCounts& counts);

// The RGB colour ("#rrggbb") of a colour index 1 to 255; 7 draws black (the picture's
// background is white).
std::string ColorOfIndex(int index);

}  // namespace cad::commands
