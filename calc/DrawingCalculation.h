// The drawing-bound calculation: an expression whose variables are bound to columns of
// texts selected in the drawing, evaluated row by row, its results written by the output
// mode.
#pragma once

#include <string>

// `line` is the narrow input line with its leading "=". For each variable, in the order
// of first use, asks for its texts ("请选择变量%s的值："); the n-th texts of the ordered
// selections form row n and the variable i is the row number (from 0). An empty
// selection ("为变量%s赋值失败。") or one whose count differs from the first variable's
// ("变量%s长度不匹配。") ends the run. Every row is evaluated before anything is written,
// so an engine error leaves the drawing untouched; the results are written as
// OutputResults writes them with the texts of the last variable. Without variables one
// value is written by the output mode, into selected texts one evaluation per text. An
// empty line does nothing.
// Raises ExpressionExcept for any engine error, after releasing everything of the run.
void RunDrawingCalculation(const std::string& line);
