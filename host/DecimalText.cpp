#include "host/DecimalText.h"

#include <charconv>
#include <cmath>

#include "host/DocData.h"

namespace {

constexpr double kLargestWritten = 1e100;
constexpr double kRoundingNudge = 5e-13;
constexpr char kErrorText[] = "Error";
// Decimal places beyond what a double carries only print noise, and the buffer below is
// sized for at most this many.
constexpr int kMostDecimals = 20;

}  // namespace

std::string FormatDecimals(double x) {
  // The negated test also catches a not-a-number, which no comparison admits.
  if (!(std::fabs(x) <= kLargestWritten)) return kErrorText;
  int places = CurrentDocData().m_decimalPlaces;
  if (places < 0) places = 0;
  if (places > kMostDecimals) places = kMostDecimals;
  // 101 integer digits, sign, point and the decimals. Fixed notation with a precision
  // gives the exactly rounded text that "%.*f" gives, without the cost of a format string.
  char buffer[160];
  const std::to_chars_result written = std::to_chars(
      buffer, buffer + sizeof buffer, x + kRoundingNudge, std::chars_format::fixed, places);
  if (written.ec != std::errc()) return std::string();
  return std::string(buffer, written.ptr);
}

std::string DisplayText(const Value& value) {
  if (value.kind == ValueKind::kText) return ToText(value);
  return FormatDecimals(ToNumber(value));
}
