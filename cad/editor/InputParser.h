// Parsing of what is typed at the command line: numbers, points and keywords. Pure
// functions of the text; the prompts (cad/editor/Prompts.h) decide what to ask again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cad/sdk/AcGe.h"

namespace cad::editor {

// A number: an optional sign, digits with an optional decimal point (".5" and "5." too),
// an optional exponent ("1e-3"); blanks and tabs around it are allowed. Only finite
// values in the range of double; no hexadecimal, "inf" or "nan". Returns false, leaving
// value alone, for anything else.
bool ParseReal(std::wstring_view text, double& value);

enum class PointForm {
  kAbsolute,       // x,y or x,y,z
  kRelative,       // @dx,dy or @dx,dy,dz, or "@" alone (the last point itself)
  kPolar,          // distance<angle (angle in degrees, counter-clockwise from the x axis)
  kRelativePolar,  // @distance<angle from the last point
};

struct ParsedPoint {
  AcGePoint3d point;
  PointForm form = PointForm::kAbsolute;
  bool hasZ = false;  // a z was typed (for polar input never)
};

// A point, resolved against last (the point entered before). Components are numbers as
// ParseReal takes them, separated by commas. Returns false for anything else.
bool ParsePoint(std::wstring_view text, const AcGePoint3d& last, ParsedPoint& result);

// Keywords as the prompts offer them: blank-separated words whose capital letters give
// the short form. An input (in any case) matches a word when it is the word, its capital
// letters ("eXit": X), or a start of the word that reaches at least to its last capital
// ("LOck": LO, LOC, LOCK). A word without capitals matches only whole.
class KeywordList {
 public:
  KeywordList() = default;
  explicit KeywordList(std::wstring_view words);

  // The index of the first word the input matches, or -1. Blanks around the input are
  // ignored.
  int Match(std::wstring_view input) const;
  const std::wstring& Word(int index) const { return m_words[static_cast<std::size_t>(index)]; }
  int Size() const { return static_cast<int>(m_words.size()); }
  bool Empty() const { return m_words.empty(); }

 private:
  std::vector<std::wstring> m_words;
};

// The text with blanks and tabs removed from both ends.
std::wstring_view TrimBlanks(std::wstring_view text);

}  // namespace cad::editor
