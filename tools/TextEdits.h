// Small edits of selected texts in place, whatever the output mode.
#pragma once

// "al" and qix_AligLeft: a row of texts (arrangement order by X) gets the first one's y, a
// column (by Y) the first one's x, through the reference points. Fewer than two texts end
// the tool.
void AligLeft();
// "dc": exactly two texts exchange their contents.
void SwapText();
// "gn": each text reduced to the number it holds (digits, ".", "+", "-" after the last
// "=" or ":" that is not the last byte; control codes such as %%132 dropped whole).
void GetNumber();
