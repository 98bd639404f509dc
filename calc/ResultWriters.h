// Writing results into the drawing by the current drawing's output mode (read at each
// call): new texts placed with a drag preview, selected texts modified, or the texts the
// results were calculated from replaced. The texts are narrow and already formatted;
// each text is written at once, and one that cannot be written is skipped silently.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/TextList.h"
#include "drawing/SelectedEntity.h"

// One value. New: one text placed at a picked point. Modify and auto: after
// "选择要修改的文本集合:" every selected text receives the value; an empty selection
// writes nothing.
void OutputValue(const std::string& text);

// The same, with each text's value made just before it is written: valueAt(k) for the
// k-th selected text in arrangement order, valueAt(0) for the new text. No value is made
// for an empty selection; an exception from valueAt passes through, and the texts
// written before it stay written.
void OutputValue(const std::function<std::string(std::size_t)>& valueAt);

// A column of results, one per source text and in the same order. New: one text per
// result with the look and layout of the sources, moved from a base point to a second
// point. Modify: the selected texts, in arrangement order, receive the results in a cycle
// (result k modulo their number); a count that differs is noted and the writing goes on.
// Auto: each source text receives its own result.
void OutputResults(const std::vector<std::string>& results, CDTextArray& sources);

// OutputResults in the modes new and modify, with the source texts in row order given by
// their ids. Writes nothing in auto mode.
void OutputResultsElsewhere(const std::vector<std::string>& results,
                            const std::vector<AcDbObjectId>& sourceIds);

// Auto mode's writing of a column of results held compactly: every text sources[k] that
// can be opened for write is written as CDText::WriteBack writes a wrapper read from it,
// with results.At(k) as its new content when results.Has(k), else with the content it has.
// Texts beyond the shorter of the two are left alone.
void WriteResultsToSources(const CTextList& results, const std::vector<AcDbObjectId>& sources);
