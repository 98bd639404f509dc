#include "expr/Value.h"

#include <cmath>
#include <limits>
#include <optional>

#include "expr/ExpressionExcept.h"
#include "expr/NumberText.h"
#include "expr/StringTable.h"

namespace {

// The entry or held text of a text value, refusing a number that the current table does
// not hold (a value kept past its engine), which would otherwise read out of bounds.
std::string_view TableText(const Value& value) {
  CStringTable* table = CurrentStringTable();
  if (table != nullptr) {
    if (value.held) {
      if (const std::optional<std::string_view> text = table->HeldText(value.text)) return *text;
    } else if (table->Holds(value.text)) {
      return table->Text(value.text);
    }
  }
  throw ExpressionExcept(ExprMessage::kUnknownArgumentType);
}

}  // namespace

double TextToNumber(const Value& value) { return ReadNumber(TableText(value)); }

std::string ToText(const Value& value) {
  switch (value.kind) {
    case ValueKind::kNumber:
    case ValueKind::kInteger:
      return FormatNumber(value.number);
    case ValueKind::kText:
      return std::string(TableText(value));
    case ValueKind::kBoolean:
      return value.number == 0.0 ? "false" : "true";
  }
  throw ExpressionExcept(ExprMessage::kUnknownArgumentType);
}

std::int32_t SaturateToInt(double x) {
  if (std::isnan(x)) return 0;
  if (x <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (x >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(x);
}

std::int32_t RoundToInt(const Value& value) { return SaturateToInt(ToNumber(value) + 0.5); }
