// UTF-8 at the console's edges: input lines are decoded to wide text, the transcript is
// encoded back. Wide text is UTF-32 here.
#pragma once

#include <string>
#include <string_view>

namespace cad::editor {

// Decodes strict UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
// Returns false, leaving wide unspecified, for anything else.
bool DecodeUtf8(std::string_view utf8, std::wstring& wide);

// Encodes wide text; a value that is no Unicode scalar becomes U+FFFD.
std::string EncodeUtf8(std::wstring_view wide);

}  // namespace cad::editor
