#include "tools/KeywordTools.h"

#include <array>

#include "calc/ResultWriters.h"

namespace {

struct CKeywordTool {
  const char* m_keyword;
  ToolOperation m_tool;
};

// Keyword and tool, in the order the keywords are inserted. A keyword joins the table
// together with its tool; until then it is written as a literal text like any other input.
constexpr std::array<CKeywordTool, 0> kKeywordTools{};

}  // namespace

KeywordToolMap BuildKeywordTools() {
  KeywordToolMap map;
  for (const CKeywordTool& entry : kKeywordTools) {
    map.emplace(entry.m_keyword, entry.m_tool);
  }
  return map;
}

void DispatchKeyword(const KeywordToolMap& map, const std::string& text) {
  const KeywordToolMap::const_iterator found = map.find(text);
  if (found != map.end() && found->second != nullptr) {
    found->second();
    return;
  }
  OutputValue(text);
}
