// SVGOUT: writes a picture of the current space as an SVG file. The program's command
// table registers it.
#pragma once

namespace cad::commands {

void RunSvgOut();

}  // namespace cad::commands
