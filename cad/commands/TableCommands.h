// The host commands that carry a schedule drawn with single-line texts to a spreadsheet
// and back, registered by the program's command table (group ACAD):
//
//   TABLEOUT  texts (any selection method; other entities are passed over), then a file
//             name ending in .csv or .xlsx: writes the table the texts form
//             (cad/db/TableLayout.h), a cell's texts joined by a space, as CSV
//             (cad/dxf/CsvWriter.h: the texts as written, %%C and all) or as a workbook
//             (cad/dxf/XlsxWriter.h: the texts as they show). An existing file is
//             replaced only when the user says so, through the same safe save as drawings.
//   TABLEIN   texts, then a .csv file with as many rows and columns as their table: each
//             text that differs from its cell takes the cell's value as its string
//             (position, style and height stay); an empty cell empties its text; a value
//             over a cell without a text, or over a cell of several texts, is counted and
//             left. The shape is compared before anything changes; a file that cannot be
//             read or does not match changes nothing. A file that is not UTF-8 is read in
//             the drawing's code page, with a notice.
//
// Both work on the current space (TILEMODE), pass over texts on locked layers with one
// line that counts them, and close every object they open before they return.
#pragma once

namespace cad::commands {

void RunTableOut();
void RunTableIn();

}  // namespace cad::commands
