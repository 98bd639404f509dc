// Adding up numbers written as single-line texts: one total, or one sum per index text.
#pragma once

// "sum": the numbers of the selected texts (selection order) added up and written as one
// value by the output mode. A text without a readable number is printed with the
// number-reading message and left out. An empty selection ends the tool.
void Sum();

// "ssum": index texts and data texts selected one after the other and paired by the
// arrangement order; the data of each distinct index text (byte for byte) added up and
// written as "index:sum" lines, by class ("$", "&", "^", others) and, within a class, in
// descending order of index. Modify and auto write into selected texts, n lines into n
// texts or index and sum into 2n texts; new places one text per line from the data texts.
// Ends with a message on an empty index selection or a count that does not match.
void ClassifiedSum();
