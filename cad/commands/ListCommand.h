// LIST: what the selected entities are, in a fixed format that scripts and tests read.
// The program's command table registers it.
//
// Each entity gives a block of lines; the first names the type, the others are indented
// by two blanks and hold "Key: value" pairs separated by two blanks. Lengths and
// coordinates have four decimals, angles are in degrees (%g), texts and names are in
// double quotes as they are (no escaping).
//
//   TEXT  Handle: 2A  Layer: "0"  Space: Model space
//     Color: BYLAYER  Linetype: "ByLayer"  Linetype scale: 1.0000  Lineweight: BYLAYER
//     Text: "12.50"
//     Style: "Standard"  Justification: Center
//     Position: X=1.0000  Y=2.0000  Z=0.0000
//     Alignment point: X=3.0000  Y=2.0000  Z=0.0000      (when the justification uses it)
//     Height: 2.5000  Rotation: 0  Width factor: 1.0000  Obliquing: 0  Thickness: 0.0000
//   LINE ...                                             (common lines as for TEXT)
//     From point: X=...  Y=...  Z=...
//     To point: X=...  Y=...  Z=...
//     Length: 5.0000
//   LWPOLYLINE ...
//     Closed  Vertices: 2  Elevation: 0.0000  Constant width: 0.5000  (or Open; or
//                                                         "Widths: varying")
//     Vertex 0: X=4.0000  Y=5.0000  Bulge: 1.0000  Start width: 0.5000  End width: 0.5000
//     Arc 0: Center: X=5.0000  Y=5.0000  Z=0.0000  Radius: 1.0000   (for each arc segment)
//   INSERT ...
//     Block: "B"  Position: X=...  Y=...  Z=...
//     X scale: 1.0000  Y scale: 1.0000  Z scale: 1.0000  Rotation: 0
//   any other type: its DXF type name and the common lines.
//
// Color: BYLAYER, BYBLOCK or the index; Lineweight: BYLAYER, BYBLOCK, DEFAULT or
// "0.35 mm". Space: Model space, Paper space, or Block "NAME".
#pragma once

#include <string>

#include "cad/sdk/AcDbEntity.h"

namespace cad::commands {

void RunList();

// The LIST lines of one entity, each ending in a line feed.
std::wstring DescribeEntity(const AcDbEntity& entity);

}  // namespace cad::commands
