// The palette's help (F1, or "!help" at the terminal): its pad buttons with what each
// puts into the input line and what that does, the engine's functions with their
// argument counts, the variables i and ans, and the output modes.
#pragma once

#include <string>
#include <vector>

// One pad button as the palette shows it.
struct CPadHelp {
  int m_id;
  std::string m_caption;  // narrow, as the dialog shows it
  std::string m_text;     // narrow; what a click puts into the input line
  int m_decimalPlaces;    // set by the click; -1 for none
};

// The help text, narrow, lines ending in "\n", starting with "\n".
std::string BuildPaletteHelp(const std::vector<CPadHelp>& pads);
