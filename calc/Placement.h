// Placing new result texts with a drag preview. Both routines take a jig made for this
// one placement, which the caller deletes afterwards; they create and delete the preview.
#pragma once

#include <string>
#include <vector>

#include "cad/sdk/Arx.h"
#include "calc/TextValueJig.h"

// One new text with `value` (narrow), its insertion point at the point the user picks
// after "指定点: ". Anything but a pick creates nothing.
void PlaceValueText(CTextValueJig& jig, const std::string& value);

// One new text per value, each with the look of its source text and laid out like the
// sources, moved by the vector from the base point ("指定基点: ") to the second point
// ("指定第二个点: "). Nothing is asked for no sources; a cancelled point creates nothing.
void PlaceValueTexts(const std::vector<AcDbObjectId>& sourceIds, CTextValueJig& jig,
                     const std::vector<std::string>& values);
