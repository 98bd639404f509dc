// The colours of the AutoCAD Color Index as the view shows them on its dark background.
#pragma once

#include <QColor>

namespace cad::gui {

// The colour of index 1 to 255; 7 is white on the dark background. Other indexes (0
// ByBlock, 256 ByLayer) have no colour of their own and answer white.
QColor AciColor(int index);

}  // namespace cad::gui
