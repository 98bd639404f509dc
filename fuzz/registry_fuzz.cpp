// Arbitrary bytes as an application registry file, and split at NUL bytes as the
// program's arguments: both parsers either accept or give a message, never crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cad/modules/AppRegistry.h"
#include "cad/program/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::string error;
  const auto registry = cad::modules::AppRegistry::Parse(text, "fuzz.ini", error);
  if (registry) {
    for (const cad::modules::AppEntry& entry : registry->Entries()) {
      if (registry->Find(entry.name) != &entry) std::abort();
    }
  } else if (error.rfind("fuzz.ini:", 0) != 0) {
    std::abort();
  }

  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == '\0') {
      arguments.push_back(text.substr(start, at - start));
      start = at + 1;
    }
  }
  std::string optionError;
  if (!cad::program::ParseOptions(arguments, optionError) && optionError.empty()) std::abort();
  return 0;
}
