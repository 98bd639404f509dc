// The host commands that build a drawing from the command line and from scripts, with the
// prompt sequences of CAD hosts' command-line versions. The program's command table
// registers them (group ACAD):
//
//   TEXT      start point, or J and a justification (the table below); then height and
//             rotation (Align asks neither: the height makes the text fill the baseline;
//             Fit asks the height and stretches the width factor); then one text per
//             line, each placed one and two-thirds heights below the last, until an
//             empty line. A changed height becomes the drawing's text size. Enter at the
//             start point goes on below the last text TEXT wrote in this drawing.
//   LINE      first point, then next points (Undo takes back a segment, Close ends at the
//             first point) until Enter.
//   DONUT     inside and outside diameter (remembered for the session), then centres
//             until Enter: each a closed lightweight polyline of two half-circle arcs
//             with the constant width (outside - inside) / 2.
//   -BLOCK    name, base point, objects: the objects move from the current space into the
//             new block (an existing name is refused). Objects on locked layers stay.
//   -INSERT   name, insertion point, X scale, Y scale (default: X), rotation.
//   ERASE     objects; those on locked layers are counted and kept.
//   -LAYER    New (names separated by commas), Set, LOck, Unlock (names or *), by their
//             capital letters or whole, until Enter.
//   TILEMODE  0 or 1: new entities go to paper space or model space.
//
// New entities take the drawing's defaults (current layer, text style, text size) and go
// to the current space. Angles are typed in degrees. A name that does not exist, a name a
// drawing cannot hold, or a value out of range gets a message and the prompt again (a
// script ends); Escape ends the command, keeping what it has already made.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cad/sdk/AcDbText.h"
#include "cad/sdk/Ads.h"

namespace cad::commands {

void RunText();
void RunLine();
void RunDonut();
void RunBlock();
void RunInsert();
void RunErase();
void RunLayer();
void RunTilemode();

// A text justification offered by TEXT: its keyword, its modes and the prompt for its
// first point.
struct TextJustification {
  const wchar_t* keyword;
  AcDb::TextHorzMode horizontal;
  AcDb::TextVertMode vertical;
  const wchar_t* pointPrompt;
};

// The entities selected at the "Select objects:" prompt, in selection order, those the
// filter (acedSSGet's; null: every type) takes. Empty when nothing was selected or the
// selection was cancelled.
std::vector<AcDbObjectId> SelectObjects(const resbuf* filter = nullptr);

// The justifications in the order TEXT offers them.
std::span<const TextJustification> TextJustifications();

// The keyword of the justification a text's modes give ("Left", "MC" ...). Aligned, fit
// and middle texts are named by their horizontal mode alone.
const wchar_t* JustificationName(AcDb::TextHorzMode horizontal, AcDb::TextVertMode vertical);

// A length or coordinate as the commands show it: four decimals ("2.5000"), never "-0".
std::wstring FormatLength(double value);
// An angle given in radians, shown in degrees as a person types them ("90", "22.5").
std::wstring FormatDegrees(double radians);

}  // namespace cad::commands
