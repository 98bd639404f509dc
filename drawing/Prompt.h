// Messages and prompts on the host's command line. The texts are narrow (ANSI code
// page); nothing is added to them, so a text that must start a new line begins with "\n".
#pragma once

#include <string>

// Prints `text`; nothing for an empty text.
void PromptMessage(const std::string& text);

// Prints `format` with its first "%s" replaced by `name`, as plain text (no other
// sequence in either is interpreted); nothing when either is empty.
void PromptWithName(const std::string& format, const std::string& name);
