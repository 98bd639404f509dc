// The host's application registry: which applications are registered, with their
// description and module. AcadAppInfo::readFromRegistry reads it.
//
// The registry is a UTF-8 text file whose location is a host setting (the program's
// --registry option); without one, no application is registered. Its lines:
//
//   ; a comment (also a line starting with "#"); blank lines are ignored
//   [Tallymere]                     an application, by name (case is ignored)
//   DESCRIPTION=Tallymere tools cc  its description, everything after "=" as written
//   LOADER=/opt/tallymere/Tallymere v80.arx   its module
//
// Keys are DESCRIPTION and LOADER, in any case, each at most once per application, and
// only inside an application. Anything else refuses the whole file with a message
// "FILE:LINE: ...".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cad::modules {

struct AppEntry {
  std::wstring name;
  std::wstring description;
  std::wstring loader;
};

class AppRegistry {
 public:
  // Parses a registry from its text; file names the source in messages. On failure
  // returns nullopt and sets error, naming the file and line.
  static std::optional<AppRegistry> Parse(const std::string& text, const std::string& file,
                                          std::string& error);
  // Reads and parses the file; a file that cannot be read fails like a malformed one.
  static std::optional<AppRegistry> Load(const std::string& path, std::string& error);

  // The entry of that application, case ignored; null when it is not registered.
  const AppEntry* Find(const std::wstring& name) const;
  const std::vector<AppEntry>& Entries() const { return m_entries; }

 private:
  std::vector<AppEntry> m_entries;
};

// The registry the host reads (AcadAppInfo), empty until set.
const AppRegistry& CurrentRegistry();
void SetCurrentRegistry(AppRegistry registry);

}  // namespace cad::modules
