/*
 * Converts UTF-8 literals to wide text and from there to the ANSI code page, keeping each result
 * in a map that lives as long as the process.
 */
#include "common/SystemText.h"

#include <unordered_map>

#include "cad/sdk/WinApi.h"
#include "common/TextHelpers.h"

namespace {

std::wstring Utf8ToWide(std::u8string_view utf8) {
  const char* bytes = reinterpret_cast<const char*>(utf8.data());
  int size = static_cast<int>(utf8.size());
  int count = MultiByteToWideChar(CP_UTF8, 0, bytes, size, nullptr, 0);
  // An empty input also ends here, since the call returns 0 for a length of 0.
  if (count <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes, size, wide.data(), count);
  return wide;
}

}  // namespace

const std::wstring& SysWideText(std::u8string_view utf8) {
  static std::unordered_map<std::u8string, std::wstring> converted;
  auto it = converted.find(std::u8string(utf8));
  // Later insertions may rehash the map but never move its elements, so references already handed
  // out stay valid.
  if (it == converted.end()) it = converted.emplace(utf8, Utf8ToWide(utf8)).first;
  return it->second;
}

const std::string& SysText(std::u8string_view utf8) {
  static std::unordered_map<std::u8string, std::string> converted;
  auto it = converted.find(std::u8string(utf8));
  if (it == converted.end()) it = converted.emplace(utf8, WideToNarrow(SysWideText(utf8))).first;
  return it->second;
}
