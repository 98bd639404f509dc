// Object selection (acedSSGet and the selection-set calls of cad/sdk/Ads.h): the host's
// settings and the checks tests make.
//
// Extents: an entity is selected by the box its class gives (getGeomExtents; a text's
// box is its height tall and, per character, height × width factor wide, twice that for
// a double-width character, placed by its justification and turned by its rotation;
// the selection uses the axis-aligned box around it). Only x and y are compared.
// - Window: the box lies wholly inside the window.
// - Crossing: the box lies inside the window or meets its border.
// - A picked point: the box meets the square of the pick distance around the point.
// - An entity without extents is selected only by All, Last and Previous.
// Window, crossing and pick ask the database's spatial index (cad/db/SpatialIndex.h), which
// follows every change of the drawing: an entity that a command holds open for write is
// selected by the box it has now.
#pragma once

#include <cstddef>

namespace cad::editor {

// Half the side of the square a picked point selects with, in drawing units; 0.5 at start.
// Negative and non-finite values are refused (false; the setting stays).
bool SetPickDistance(double distance);
double PickDistance();

// The number of selection sets handed out and not yet freed.
std::size_t LiveSelectionSets();

}  // namespace cad::editor
