// Measuring lines into texts.
#pragma once

// "gll" and qix_getlinelen: the lengths of the selected lines (arrangement order, current
// decimal places) written into the selected texts (arrangement order), reused in a cycle
// when there are more texts than lines; a note when the counts differ.
void GetLineLen();
