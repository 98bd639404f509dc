/*
 * Turns registry text into a list of entries and holds the one registry the process consults. Load
 * reads the file whole and hands it to Parse, which opens an entry at each [NAME] and fills the
 * newest entry from the KEY=VALUE lines under it. The first bad line ends the parse without a
 * registry, so callers never get a partial one. SetCurrentRegistry replaces the shared object, so
 * pointers obtained from Find must not be kept across it.
 */
#include "cad/modules/AppRegistry.h"

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cad/win/Utf8.h"

namespace cad::modules {
namespace {

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

// The keys an application may have, and the field each fills.
struct KeyField {
  const wchar_t* key;
  std::wstring AppEntry::*field;
};
constexpr KeyField kKeys[] = {
    {L"DESCRIPTION", &AppEntry::description},
    {L"LOADER", &AppEntry::loader},
};

AppRegistry& Current() {
  static AppRegistry registry;
  return registry;
}

}  // namespace

std::optional<AppRegistry> AppRegistry::Parse(const std::string& text, const std::string& file,
                                              std::string& error) {
  AppRegistry registry;
  std::vector<std::wstring> keysSeen;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  // Takes lineNumber by reference, so the message names the line being read when it is called.
  auto fail = [&](const std::string& message) {
    error = file + ":" + std::to_string(lineNumber) + ": " + message;
    return std::nullopt;
  };
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    // Without a final newline, end is the text size, so start passes it and the loop stops after
    // this line.
    start = end + 1;
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Drops a UTF-8 byte order mark, which would otherwise hide the "[" of a header on the first
    // line.
    if (lineNumber == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    std::wstring line;
    if (!cad::win::DecodeUtf8(raw, line)) return fail("the line is not valid UTF-8");
    const std::size_t first = line.find_first_not_of(L" \t");
    if (first == std::wstring::npos || line[first] == L';' || line[first] == L'#') continue;

    // Leading blanks were skipped only for the comment test: an indented [NAME] is not a header
    // and is refused further down.
    if (line[0] == L'[') {
      // The size check refuses "[]", which would register an empty name.
      if (line.back() != L']' || line.size() < 3)
        return fail("an application name must be written as [NAME]");
      std::wstring name = line.substr(1, line.size() - 2);
      if (registry.Find(name) != nullptr) return fail("the application is registered twice");
      registry.m_entries.push_back(AppEntry{std::move(name), {}, {}});
      keysSeen.clear();
      continue;
    }
    const std::size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) return fail("expected [NAME] or KEY=VALUE");
    if (registry.m_entries.empty()) return fail("a key before the first [NAME]");
    const std::wstring key = line.substr(0, equals);
    const KeyField* known = nullptr;
    for (const KeyField& candidate : kKeys) {
      if (SameName(key, candidate.key)) known = &candidate;
    }
    if (known == nullptr) return fail("unknown key (DESCRIPTION or LOADER expected)");
    for (const std::wstring& seen : keysSeen) {
      if (seen == known->key) return fail("the key is given twice for one application");
    }
    // Stores the table's spelling, not the file's, so "loader" followed by "LOADER" counts as a
    // repeat.
    keysSeen.emplace_back(known->key);
    // Only the first "=" separates: "LOADER=a=b" stores "a=b", and "LOADER=" stores an empty
    // value.
    registry.m_entries.back().*(known->field) = line.substr(equals + 1);
  }
  return registry;
}

std::optional<AppRegistry> AppRegistry::Load(const std::string& path, std::string& error) {
  std::error_code code;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, code)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    error = path + ": cannot read the application registry";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file does not set badbit, so it passes and parses to a registry without entries.
  if (in.bad()) {
    error = path + ": cannot read the application registry";
    return std::nullopt;
  }
  return Parse(text.str(), path, error);
}

const AppEntry* AppRegistry::Find(const std::wstring& name) const {
  for (const AppEntry& entry : m_entries) {
    if (SameName(entry.name, name)) return &entry;
  }
  return nullptr;
}

const AppRegistry& CurrentRegistry() { return Current(); }

void SetCurrentRegistry(AppRegistry registry) { Current() = std::move(registry); }

}  // namespace cad::modules
