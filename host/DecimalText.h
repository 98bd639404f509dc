// Numbers as they are written into the drawing: fixed notation with the current
// drawing's decimal places, read from its settings at each call.
#pragma once

#include <string>

#include "expr/Value.h"

// Fixed notation with the current drawing's decimal places, rounded by the C library
// after a nudge of 5e-13. "Error" for a magnitude above 1e100, an infinity or a
// not-a-number. Never raises.
std::string FormatDecimals(double x);

// A text value's own text; any other value as FormatDecimals of its number.
std::string DisplayText(const Value& value);
