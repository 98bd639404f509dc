// The rebar quantity table: total lengths, total weights and totals per diameter of a
// schedule drawn as single-line texts.
#pragma once

// "stb": six selections (diameters, single lengths, counts, then the total-length,
// total-weight and totals columns to write), ordered by the arrangement mode. Writes
// a*b/1000 with 2 decimals, kg(r)*a with 1, and the weights totalled per whole diameter
// text with 0, leaving the drawing's decimal places at the last of these it set. A count
// that does not match ends the tool silently; an engine error is printed and ends it.
// What was written before stays.
void QuantityTable();
