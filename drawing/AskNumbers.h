// Asking the user for numbers on the command line.
#pragma once

#include <string>
#include <vector>

// Asks `count` times with the narrow `prompt`. Every number entered is kept, in order; an
// empty or cancelled answer is skipped and the next question asked all the same. Returns
// between 0 and `count` numbers; never fails.
std::vector<double> AskNumbers(const std::string& prompt, int count);
