/*
 * Finds the words that continue a typed start. Candidates come from two pieces of global state: a
 * callback for the command names, and a stack of keyword lists that KeywordScope objects push and
 * pop. Complete touches neither and works on the list it is handed.
 */
#include "cad/editor/Completion.h"

#include <algorithm>
#include <cwctype>

namespace cad::editor {
namespace {

WordSource g_commandWords;
std::vector<const KeywordList*> g_keywordScopes;  // innermost last

wchar_t Folded(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }

bool StartsWithFolded(std::wstring_view word, std::wstring_view start) {
  if (start.size() > word.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (Folded(word[i]) != Folded(start[i])) return false;
  }
  return true;
}

}  // namespace

void SetCommandWords(WordSource source) { g_commandWords = std::move(source); }

std::vector<std::wstring> CommandWords() {
  return g_commandWords ? g_commandWords() : std::vector<std::wstring>();
}

// Only the address is kept, so the list must outlive the scope.
KeywordScope::KeywordScope(const KeywordList& keywords) { g_keywordScopes.push_back(&keywords); }

// Takes off the last entry whichever scope it belongs to, so scopes must end in reverse order of
// their making.
KeywordScope::~KeywordScope() { g_keywordScopes.pop_back(); }

std::vector<std::wstring> OfferedKeywords() {
  std::vector<std::wstring> words;
  if (g_keywordScopes.empty()) return words;
  const KeywordList& keywords = *g_keywordScopes.back();
  for (int i = 0; i < keywords.Size(); ++i) words.push_back(keywords.Word(i));
  return words;
}

Completions Complete(std::wstring_view typed, const std::vector<std::wstring>& words) {
  Completions found;
  for (const std::wstring& word : words) {
    // An empty start matches every word; a word listed twice is kept once.
    if (StartsWithFolded(word, typed) &&
        std::find(found.words.begin(), found.words.end(), word) == found.words.end()) {
      found.words.push_back(word);
    }
  }
  if (found.words.empty()) return found;
  found.common = found.words.front();
  for (const std::wstring& word : found.words) {
    std::size_t same = 0;
    while (same < found.common.size() && same < word.size() &&
           Folded(found.common[same]) == Folded(word[same]))
      ++same;
    // "Close" and then "CLip" leave "Cl".
    found.common.resize(same);
  }
  return found;
}

}  // namespace cad::editor
