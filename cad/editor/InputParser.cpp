/*
 * Turns typed text into numbers, points and keyword indexes. ParsePoint splits its text at "<" or
 * at commas and gives each part to ParseReal, which checks the grammar in NumberToAscii before
 * from_chars converts it, so a number follows the same rules wherever it is typed. KeywordList
 * splits the offered words once, and Match then compares an input with them in order. The parsers
 * write their result only on success.
 */
#include "cad/editor/InputParser.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

namespace cad::editor {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsUpper(wchar_t c) { return c >= L'A' && c <= L'Z'; }

// Folds ASCII letters only, whatever the locale: "é" and "É" stay different.
wchar_t FoldCase(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

bool EqualFolded(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// Checks the number grammar and copies the text as ASCII for from_chars, which takes
// no "+" and knows no locale.
bool NumberToAscii(std::wstring_view text, std::string& ascii) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    // A leading "+" is dropped, but the one in an exponent is copied below, since from_chars
    // accepts it there.
    if (text[i] == L'-') ascii.push_back('-');
    ++i;
  }
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i]))
    ascii.push_back(static_cast<char>(text[i++])), ++digits;
  if (i < text.size() && text[i] == L'.') {
    ascii.push_back('.');
    ++i;
    while (i < text.size() && IsDigit(text[i]))
      ascii.push_back(static_cast<char>(text[i++])), ++digits;
  }
  // Digits on both sides of the point count together: "5." and ".5" pass, "." and "-" do not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    ascii.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
      ascii.push_back(static_cast<char>(text[i]));
      ++i;
    }
    std::size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      ascii.push_back(static_cast<char>(text[i++]));
      ++exponentDigits;
    }
    if (exponentDigits == 0) return false;
  }
  return i == text.size();
}

// Splits at commas into at most three parts and parses each as a number.
bool ParseComponents(std::wstring_view text, double* values, std::size_t& count) {
  count = 0;
  for (;;) {
    const std::size_t comma = text.find(L',');
    // Checked before the store, since values has room for three: "1,2,3,4" fails here and writes
    // nothing past the end.
    if (count == 3) return false;
    // Without a comma, substr takes the whole rest. An empty part, as in "1,,2", fails because it
    // has no digits.
    if (!ParseReal(text.substr(0, comma), values[count])) return false;
    ++count;
    if (comma == std::wstring_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

std::wstring_view TrimBlanks(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool ParseReal(std::wstring_view text, double& value) {
  text = TrimBlanks(text);
  std::string ascii;
  if (!NumberToAscii(text, ascii)) return false;
  double parsed = 0.0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
  // A number outside the range of double, such as "1e999", comes back as an error in ec.
  if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(parsed)) {
    return false;
  }
  value = parsed;
  return true;
}

bool ParsePoint(std::wstring_view text, const AcGePoint3d& last, ParsedPoint& result) {
  text = TrimBlanks(text);
  const bool relative = !text.empty() && text.front() == L'@';
  if (relative) text.remove_prefix(1);
  ParsedPoint parsed;
  const AcGePoint3d from = relative ? last : AcGePoint3d::kOrigin;

  // "@" alone gives the last point with its z, yet hasZ stays false because no z was typed.
  if (relative && TrimBlanks(text).empty()) {
    parsed.point = last;
    parsed.form = PointForm::kRelative;
    result = parsed;
    return true;
  }

  // "<" is looked for before commas, so "1,2<45" is refused: "1,2" is not a distance.
  const std::size_t angleMark = text.find(L'<');
  if (angleMark != std::wstring_view::npos) {
    double distance = 0.0;
    double degrees = 0.0;
    if (!ParseReal(text.substr(0, angleMark), distance) ||
        !ParseReal(text.substr(angleMark + 1), degrees)) {
      return false;
    }
    // Whole turns are taken off before the conversion to radians: 450 becomes 90, so "10<450"
    // gives about (0,10).
    const double radians = std::fmod(degrees, 360.0) * std::numbers::pi / 180.0;
    parsed.point = AcGePoint3d(from.x + distance * std::cos(radians),
                               from.y + distance * std::sin(radians), from.z);
    parsed.form = relative ? PointForm::kRelativePolar : PointForm::kPolar;
  } else {
    double values[3] = {0.0, 0.0, 0.0};
    std::size_t count = 0;
    if (!ParseComponents(text, values, count) || count < 2) return false;
    // From a last point (5,5,3), "@1,2" gives (6,7,3) and "@1,2,1" gives (6,7,4). Absolute input
    // adds to the origin, so its z is 0 when not typed.
    parsed.point = AcGePoint3d(from.x + values[0], from.y + values[1],
                               count == 3 ? from.z + values[2] : from.z);
    parsed.form = relative ? PointForm::kRelative : PointForm::kAbsolute;
    parsed.hasZ = count == 3;
  }
  // Finite parts can still add up to infinity: "@1e308,0" from x = 1e308.
  if (!std::isfinite(parsed.point.x) || !std::isfinite(parsed.point.y) ||
      !std::isfinite(parsed.point.z)) {
    return false;
  }
  result = parsed;
  return true;
}

KeywordList::KeywordList(std::wstring_view words) {
  std::size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && IsBlank(words[i])) ++i;
    std::size_t end = i;
    while (end < words.size() && !IsBlank(words[end])) ++end;
    if (end > i) m_words.emplace_back(words.substr(i, end - i));
    i = end;
  }
}

// The first word in list order wins, even if a later one fits exactly. For "eXit" the capitals are
// "X" and reach is 2: "x", "ex" and "exi" match, "e" is too short.
int KeywordList::Match(std::wstring_view input) const {
  input = TrimBlanks(input);
  if (input.empty()) return -1;
  for (std::size_t k = 0; k < m_words.size(); ++k) {
    const std::wstring& word = m_words[k];
    std::wstring capitals;
    std::size_t reach = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (IsUpper(word[i])) {
        capitals.push_back(word[i]);
        reach = i + 1;
      }
    }
    // Without capitals the reach is the full length, which rules out abbreviations.
    if (capitals.empty()) reach = word.size();
    if (EqualFolded(input, word)) return static_cast<int>(k);
    if (!capitals.empty() && EqualFolded(input, capitals)) return static_cast<int>(k);
    if (input.size() >= reach && input.size() <= word.size() &&
        EqualFolded(input, std::wstring_view(word).substr(0, input.size()))) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

}  // namespace cad::editor
