// The host side of the command-line prompts (the acedGetXxx functions of cad/sdk/Ads.h):
// the last point, the pending acedInitGet options, and the one prompt loop that the
// prompts, the object selection and the jigs share.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cad/editor/InputParser.h"
#include "cad/sdk/AcGe.h"

namespace cad::editor {

// The last point entered (relative input starts from it); the origin at first.
AcGePoint3d LastPoint();
void SetLastPoint(const AcGePoint3d& point);

struct InputOptions {
  int controls = 0;  // RSG_xxx
  KeywordList keywords;
};

// The options set by acedInitGet, which hold for one call: returns them and clears them.
InputOptions TakeInputOptions();

// Accepts a line: returns the empty text when it was taken, else the message that says
// why not.
using LineTaker = std::function<std::wstring(const std::wstring& line)>;

// Asks with prompt until a line is taken: RTNORM (take accepted it), RTNONE (Enter alone,
// unless RSG_NONULL), RTKWORD (a keyword matched, or any line with RSG_OTHER; see
// LastKeyword), RTCAN (Escape, or the run ended). A line that take refuses is rejected
// through the console with take's message.
int AskLine(std::wstring_view prompt, const InputOptions& options, const LineTaker& take);

// The keyword (its whole word) or the RSG_OTHER line of the last RTKWORD answer.
const std::wstring& LastKeyword();
bool HasLastKeyword();

}  // namespace cad::editor
