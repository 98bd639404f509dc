// The questions the file commands ask, for other commands that read or write files.
#pragma once

#include <string>

namespace cad::commands {

// Asks for a whole answer line, blanks trimmed: RTNORM with the text (empty for Enter),
// or the prompt's status. An answer too long is asked again.
int AskFileName(const std::wstring& prompt, std::wstring& answer);

// True when nothing is at path, or something is and the user answers Yes to
// "PATH already exists. Replace it? [Yes/No] <N>: ".
bool MayReplace(const std::wstring& path);

}  // namespace cad::commands
