#include "common/TextHelpers.h"

#include <vector>

#include "cad/sdk/WinApi.h"

std::string WideToNarrow(const std::wstring& wide) {
  int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(size));
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer.data(), size, nullptr, nullptr);
  buffer.back() = '\0';
  return std::string(buffer.data());
}

std::wstring NarrowToWide(const std::string& narrow) {
  int count = MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()),
                                  nullptr, 0);
  if (count <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<std::size_t>(count) + 1);
  MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), buffer.data(),
                      count);
  buffer[static_cast<std::size_t>(count)] = L'\0';
  std::wstring wide(buffer.data());
  if (!wide.empty() && wide.front() == L'\xFEFF') wide.erase(0, 1);
  return wide;
}

std::string NumberChars(std::string_view narrow) {
  std::string kept;
  for (char c : narrow) {
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) kept.push_back(c);
  }
  return kept;
}
