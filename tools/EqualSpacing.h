// Equal spacing of a group of objects between its first and last in the arrangement
// order. Objects are only moved; fewer than two end the tool silently.
#pragma once

// "spl" and qix_Split: lines, by their midpoints.
void Split();
// "splt" and qix_SplitText: texts, vertically only, by their reference points; asks for a
// spacing (Enter or a cancel: equal spacing between the first and the last).
void SplitText();
// "spld": rebar dots, by their centres.
void SplitDot();
// "splb": block references, by their insertion points.
void SplitBlock();
