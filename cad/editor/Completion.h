// What Tab completes at the terminal: command names at the command prompt, the offered
// keywords at a prompt that has them. The command line and the prompts say what they
// offer; the line editor asks.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/editor/InputParser.h"

namespace cad::editor {

// The names the command prompt takes; set by the command line, empty until then.
using WordSource = std::function<std::vector<std::wstring>()>;
void SetCommandWords(WordSource source);
std::vector<std::wstring> CommandWords();

// The keywords of the prompt being asked, while the object lives; scopes nest (a
// transparent command's prompt inside another prompt offers its own words).
class KeywordScope {
 public:
  explicit KeywordScope(const KeywordList& keywords);
  ~KeywordScope();
  KeywordScope(const KeywordScope&) = delete;
  KeywordScope& operator=(const KeywordScope&) = delete;
};
// The words of the innermost scope; empty outside every scope.
std::vector<std::wstring> OfferedKeywords();

// The words that complete the start typed (case ignored), and the longest start they share
// (in the case of the first word); empty when none does.
struct Completions {
  std::vector<std::wstring> words;
  std::wstring common;
};
Completions Complete(std::wstring_view typed, const std::vector<std::wstring>& words);

}  // namespace cad::editor
