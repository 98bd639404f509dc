// The palette's keywords and the drafting tools they start.
#pragma once

#include <map>
#include <string>

// A drafting tool: everything it needs comes from the user and from the current drawing's
// settings. An ExpressionExcept it does not handle itself leaves it.
typedef void (*ToolOperation)();

// Keyword (narrow, compared byte by byte: exact and case-sensitive) to tool.
typedef std::map<std::string, ToolOperation> KeywordToolMap;

// The thirteen keywords and their tools, built afresh for each routed input.
KeywordToolMap BuildKeywordTools();

// Runs the tool of `text` when it is a keyword; writes any other text into the drawing as
// one literal value, as OutputValue writes a result. ExpressionExcept from a tool passes
// through.
void DispatchKeyword(const KeywordToolMap& map, const std::string& text);
