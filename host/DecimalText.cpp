#include "host/DecimalText.h"

#include <cmath>
#include <cstdio>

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
  // 101 integer digits, sign, point and the decimals.
  char buffer[160];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", places, x + kRoundingNudge);
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string DisplayText(const Value& value) {
  if (value.kind == ValueKind::kText) return ToText(value);
  return FormatDecimals(ToNumber(value));
}
