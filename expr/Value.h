// The engine's value: a kind and either a real or an index into the current string
// table, with its conversions.
#pragma once

#include <cstdint>
#include <string>

enum class ValueKind : std::int32_t {
  kNumber = 0,
  kText = 1,
  kInteger = 2,  // a real that a function returned as an integer; arithmetic treats it as kNumber
  kBoolean = 3,  // 0 is false, anything else true; no operator or function makes one
};

// A plain record that owns nothing: a kText value means something only while the
// string table it indexes is the current one.
struct Value {
  ValueKind kind = ValueKind::kNumber;
  // kText only: `text` is a hold number of the table (CStringTable::Hold), not an entry
  // index. The engine binds drawing texts so and hands no such value out: what Evaluate
  // returns carries the entry's index instead.
  bool held = false;
  union {
    double number;
    std::uint32_t text;  // string-table index
  };

  Value() : number(0.0) {}
  static Value Number(double x) { return Value(ValueKind::kNumber, x); }
  static Value Integer(double x) { return Value(ValueKind::kInteger, x); }
  static Value Boolean(double x) { return Value(ValueKind::kBoolean, x); }
  static Value Text(std::uint32_t index) {
    Value v;
    v.kind = ValueKind::kText;
    v.text = index;
    return v;
  }
  static Value Held(std::uint32_t hold) {
    Value v = Text(hold);
    v.held = true;
    return v;
  }

 private:
  Value(ValueKind k, double x) : kind(k), number(x) {}
};

// kText: the number read out of the entry's or held text (raises "数字错误" when it holds
// none).
// Any other kind: the payload.
double TextToNumber(const Value& value);  // the kText case, out of line
inline double ToNumber(const Value& value) {
  return value.kind == ValueKind::kText ? TextToNumber(value) : value.number;
}

// kNumber and kInteger: the general number text; kText: the entry; kBoolean: "false" for
// 0, otherwise "true". Raises "参数类型未知" for any other kind code, and also for a text
// index or hold number that the current table does not hold.
std::string ToText(const Value& value);

// ToNumber(value) + 0.5 truncated toward zero, saturated to the 32-bit range; a
// not-a-number gives 0.
std::int32_t RoundToInt(const Value& value);

// x truncated toward zero, saturated to the 32-bit range; a not-a-number gives 0. Every
// conversion of a real to a 32-bit integer in the engine goes through here.
std::int32_t SaturateToInt(double x);
