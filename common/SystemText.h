// The system's own texts (messages, prompts, captions) are written in the source as
// UTF-8 and reach the program through the code-page layer, so that at run time they are
// what they would be on the Windows system: bytes of the ANSI code page, or wide text.
#pragma once

#include <string>
#include <string_view>

// The UTF-8 text in the ANSI code page. Each distinct text is converted once; the
// reference stays valid for the life of the process.
const std::string& SysText(std::u8string_view utf8);

// The UTF-8 text as wide text, converted once likewise.
const std::wstring& SysWideText(std::u8string_view utf8);
