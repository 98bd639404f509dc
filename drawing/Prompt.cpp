/*
 * Prints narrow text after widening it; PromptWithName puts the name in first and hands the
 * finished text to PromptMessage.
 */
#include "drawing/Prompt.h"

#include "cad/sdk/Arx.h"
#include "common/TextHelpers.h"

void PromptMessage(const std::string& text) {
  if (text.empty()) return;
  acedPrompt(NarrowToWide(text).c_str());
}

void PromptWithName(const std::string& format, const std::string& name) {
  if (format.empty() || name.empty()) return;
  std::string text = format;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  PromptMessage(text);
}
