// Number texts: reading numbers out of drawing texts and expression literals, and the
// general text of a number. Free functions on narrow strings; nothing is kept between
// calls. Every failure raises ExpressionExcept(ExprMessage::kNumberError).
#pragma once

#include <string>
#include <string_view>

// The number in a drawing text such as "L=3500" or "%%C12". Only the digits, ".", "+"
// and "-" count, and only those after the last "=" or ":" that is not the text's final
// byte; every other byte (letters, "e" included, and the bytes of double-byte
// characters) is dropped, so "Φ12×200" reads 12200; a control code "%%nnn" or "%%%" is
// dropped whole, so "%%13225" reads 25. A sign must be the first byte
// kept, and at most one "." may be kept. Raises when nothing is kept or when the
// kept bytes are not such a number.
double ReadNumber(std::string_view text);
double ReadNumber(const std::string& text);
inline double ReadNumber(const char* text) { return ReadNumber(std::string_view(text)); }

// The value of a number literal of an expression: digits with at most one ".", a sign
// allowed as first byte, optionally "e" or "E" and an exponent of an optional sign and
// at least one digit whose magnitude is at most 307. Raises on anything else.
// Reads every text that FormatNumber writes.
double ReadLiteral(std::string_view text);
double ReadLiteral(const std::string& text);
inline double ReadLiteral(const char* text) { return ReadLiteral(std::string_view(text)); }

// The general text of x: fixed notation with up to 12 decimals and at most 15
// significant digits (rounded at the last decimal written), or, from a decimal order of
// 14 on, exponent form with 13 truncated significant digits ("1.5e20", "0.15e-19").
// Trailing zeros are dropped and a value that writes as zero is "0", never "-0".
// Raises for NaN, infinities and decimal orders above 307.
std::string FormatNumber(double x);
