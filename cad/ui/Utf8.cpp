/*
 * Converts between UTF-8 and wide strings, calling the system converter once for the length and
 * once for the data; empty input or a failed conversion gives an empty string.
 */
#include "cad/ui/Utf8.h"

#include "cad/sdk/WinApi.h"

namespace cad::ui {

std::wstring Utf8ToWide(std::string_view utf8) {
  int size = static_cast<int>(utf8.size());
  // An explicit size means no terminator is needed or counted.
  int count = size ? MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0) : 0;
  if (count <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  int size = static_cast<int>(wide.size());
  int count = size ? WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr) : 0;
  if (count <= 0) return {};
  std::string bytes(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, bytes.data(), count, nullptr, nullptr);
  return bytes;
}

}  // namespace cad::ui
