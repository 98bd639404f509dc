/*
 * Turns a typed text into a tool call through a map built from one constant table, with unmatched
 * text going to the drawing as a value.
 */
#include "tools/KeywordTools.h"

#include "calc/ResultWriters.h"
#include "tools/EqualSpacing.h"
#include "tools/LineLength.h"
#include "tools/QuantityTable.h"
#include "tools/Reformat.h"
#include "tools/Sums.h"
#include "tools/TextEdits.h"

namespace {

struct CKeywordTool {
  const char* m_keyword;
  ToolOperation m_tool;
};

// Keyword and tool, in the order the keywords are inserted.
constexpr CKeywordTool kKeywordTools[] = {
    {"sum", &Sum},          {"ssum", &ClassifiedSum}, {"stb", &QuantityTable},
    {"sdot", &SetDecimals}, {"sdos", &SetDotSize},    {"gll", &GetLineLen},
    {"spl", &Split},        {"splt", &SplitText},     {"spld", &SplitDot},
    {"splb", &SplitBlock},  {"al", &AligLeft},        {"dc", &SwapText},
    {"gn", &GetNumber},
};

}  // namespace

KeywordToolMap BuildKeywordTools() {
  KeywordToolMap map;
  for (const CKeywordTool& entry : kKeywordTools) {
    // emplace keeps the first entry, so a keyword repeated further down the table would be ignored
    // without notice.
    map.emplace(entry.m_keyword, entry.m_tool);
  }
  return map;
}

void DispatchKeyword(const KeywordToolMap& map, const std::string& text) {
  // The whole text must match: "spl" starts Split, while "SPL" or "spl " with a trailing space is
  // written out as text.
  const KeywordToolMap::const_iterator found = map.find(text);
  if (found != map.end() && found->second != nullptr) {
    found->second();
    return;
  }
  OutputValue(text);
}
