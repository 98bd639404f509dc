// The engine's built-in functions.
#pragma once

#include <map>
#include <string>

#include "expr/Token.h"

using FunctionTable = std::map<std::string, FunctionEntry, std::less<>>;

// Inserts the built-in functions into `table` under their lower-case names, each with the
// arity of its calling kind, priority 0 and its handler. Domain errors of the functions
// are raised as ExpressionExcept when they are called.
void RegisterFunctions(FunctionTable& table);

// The number of operands the evaluator passes for a calling kind (0 to 11).
std::int32_t ArityOf(CallKind kind);
