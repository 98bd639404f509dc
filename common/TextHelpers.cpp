#include "common/TextHelpers.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "cad/sdk/WinApi.h"

namespace {

// Every ANSI code page keeps the bytes 0 to 0x7F as the ASCII characters, so a text made
// of them alone needs no code-page call; most drawing texts are plain numbers. False, with
// `out` unspecified, when the text up to its first null holds any other character.
bool AsciiWideToNarrow(const std::wstring& wide, std::string& out) {
  // Sized once and filled by index: a push_back per character is most of the cost of
  // reading a million short texts.
  out.resize(wide.size());
  std::size_t n = 0;
  for (; n < wide.size(); ++n) {
    const wchar_t c = wide[n];
    if (c == L'\0') break;
    // wchar_t is signed on some systems and unsigned on others (16 bits on Windows).
    if (static_cast<std::make_unsigned_t<wchar_t>>(c) >= 0x80) return false;
    out[n] = static_cast<char>(c);
  }
  out.resize(n);
  return true;
}

bool AsciiNarrowToWide(std::string_view narrow, std::wstring& out) {
  out.resize(narrow.size());
  std::size_t n = 0;
  for (; n < narrow.size(); ++n) {
    const char c = narrow[n];
    if (c == '\0') break;
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    out[n] = static_cast<wchar_t>(c);
  }
  out.resize(n);
  return true;
}

}  // namespace

std::string WideToNarrow(const std::wstring& wide) {
  std::string narrow;
  WideToNarrow(wide, narrow);
  return narrow;
}

void WideToNarrow(const std::wstring& wide, std::string& narrow) {
  if (AsciiWideToNarrow(wide, narrow)) return;
  int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    narrow.clear();
    return;
  }
  std::vector<char> buffer(static_cast<std::size_t>(size));
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, buffer.data(), size, nullptr, nullptr);
  buffer.back() = '\0';
  narrow.assign(buffer.data());
}

std::wstring NarrowToWide(const std::string& narrow) {
  std::wstring wide;
  NarrowToWide(narrow, wide);
  return wide;
}

void NarrowToWide(std::string_view narrow, std::wstring& wide) {
  if (AsciiNarrowToWide(narrow, wide)) return;
  const int count =
      MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
  if (count <= 0) {
    wide.clear();
    return;
  }
  wide.resize(static_cast<std::size_t>(count));
  MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), wide.data(),
                      count);
  wide.resize(std::min(wide.find(L'\0'), wide.size()));
  if (!wide.empty() && wide.front() == L'\xFEFF') wide.erase(0, 1);
}

std::wstring LastCharacters(const std::wstring& wide, std::size_t count) {
  auto isHigh = [](wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  auto isLow = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  std::size_t start = wide.size();
  for (; count > 0; --count) {
    if (start == 0) return {};
    --start;
    if (start > 0 && isLow(wide[start]) && isHigh(wide[start - 1])) --start;
  }
  return wide.substr(start);
}

std::string NumberChars(std::string_view narrow) {
  std::string kept;
  for (std::size_t i = 0; i < narrow.size(); ++i) {
    if (const std::size_t code = ControlCodeLength(narrow, i)) {
      i += code - 1;
      continue;
    }
    const char c = narrow[i];
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) kept.push_back(c);
  }
  return kept;
}

std::string NumberCharsAfterSeparator(std::string_view narrow) {
  std::size_t start = 0;
  for (std::size_t i = narrow.size() > 1 ? narrow.size() - 1 : 0; i-- > 0;) {
    if (narrow[i] == '=' || narrow[i] == ':') {
      start = i + 1;
      break;
    }
  }
  return NumberChars(narrow.substr(start));
}
