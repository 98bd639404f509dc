// Number texts on arbitrary bytes: reading never crashes and fails only with the
// engine's exception; every number written reads back as a literal to the precision
// written; the text written has the form a literal allows and no sign on zero.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/TextHelpers.h"
#include "expr/ExpressionExcept.h"
#include "expr/NumberText.h"

namespace {

[[noreturn]] void Fail(const char* what, double x, const std::string& text) {
  std::fprintf(stderr, "%s: x=%.17g text=\"%s\"\n", what, x, text.c_str());
  std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Unit of the last place the text could have shown (see the unit tests for the bound).
double LastPlace(const std::string& literal) {
  const std::size_t e = literal.find('e');
  if (e != std::string::npos) return std::pow(10.0, std::stoi(literal.substr(e + 1)) - 12);
  const std::size_t whole = std::min(literal.find('.'), literal.size());
  return std::pow(10.0, -std::min(12.0, 15.0 - static_cast<double>(whole)));
}

// Digits, at most one point and no trailing zero decimal, then optionally "e", an
// optional "-" and digits; fixed notation holds at most fifteen significant digits.
bool WellFormed(const std::string& literal) {
  const std::size_t e = literal.find('e');
  const std::string mantissa = literal.substr(0, e);
  if (mantissa.empty() || mantissa.find_first_not_of("0123456789.") != std::string::npos)
    return false;
  const std::size_t point = mantissa.find('.');
  if (point != mantissa.rfind('.')) return false;
  if (point != std::string::npos && (point + 1 == mantissa.size() || mantissa.back() == '0'))
    return false;
  if (e == std::string::npos) {
    std::size_t significant = 0;
    for (char c : mantissa) {
      if (IsDigit(c) && (significant > 0 || c != '0')) ++significant;
    }
    return significant <= 15;
  }
  std::string exponent = literal.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '-') exponent.erase(0, 1);
  return !exponent.empty() && exponent.find_first_not_of("0123456789") == std::string::npos;
}

void CheckWritten(double x) {
  const double a = std::fabs(x);
  std::string text;
  try {
    text = FormatNumber(x);
  } catch (const ExpressionExcept&) {
    if (!(std::isnan(x) || a > 9.99e307 || a < 1.001e-308)) Fail("refused a writable value", x, "");
    return;
  }
  if (std::isnan(x) || a > 1.001e308 || (a != 0.0 && a < 0.999e-308))
    Fail("wrote an unwritable value", x, text);
  const bool negative = !text.empty() && text[0] == '-';
  const std::string literal = negative ? text.substr(1) : text;
  if (negative != (x < 0.0 && literal != "0")) Fail("sign", x, text);
  if (!WellFormed(literal)) Fail("form", x, text);
  double back = 0.0;
  try {
    back = ReadLiteral(text);
  } catch (const ExpressionExcept&) {
    Fail("written text not readable", x, text);
  }
  if (!(std::fabs(back - x) <= LastPlace(literal) * 1.01)) Fail("read back", x, text);
}

// The reading of a text, or "raised"; bit for bit, so that -0 and 0 differ.
template <class Read>
std::string Reading(Read read) {
  try {
    const double value = read();
    char bits[sizeof value];
    std::memcpy(bits, &value, sizeof value);
    return std::string(bits, sizeof bits);
  } catch (const ExpressionExcept&) {
    return "raised";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  using Reader = double (*)(const std::string&);
  for (const Reader read : {Reader{&ReadNumber}, Reader{&ReadLiteral}}) {
    try {
      const double value = read(text);
      if (std::isnan(value)) Fail("read NaN", value, text);
      CheckWritten(value);
    } catch (const ExpressionExcept&) {
    }
  }
  // Read in place, where a read past the end is caught, and as the kept bytes alone.
  const std::string_view view(reinterpret_cast<const char*>(data), size);
  const std::string direct = Reading([&] { return ReadNumber(view); });
  if (direct != Reading([&] { return ReadNumber(NumberCharsAfterSeparator(view)); })) {
    Fail("kept bytes read otherwise", 0, text);
  }
  if (direct != Reading([&] { return ReadNumber(text); }))
    Fail("view and copy read otherwise", 0, text);
  if (Reading([&] { return ReadLiteral(view); }) != Reading([&] { return ReadLiteral(text); })) {
    Fail("literal view and copy read otherwise", 0, text);
  }
  if (size >= sizeof(double)) {
    double x;
    std::memcpy(&x, data, sizeof x);
    CheckWritten(x);
  }
  return 0;
}
