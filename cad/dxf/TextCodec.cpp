/*
 * Converts string values between a file's bytes and wide text. Decode widens the bytes through the
 * code page first and then resolves carets and \U+XXXX escapes; Encode goes the other way, adding
 * carets and protecting backslashes before it narrows the text. Both rely on EscapeAt to recognise
 * an escape, so what one protects the other reads back. Characters that ToNarrow reports as
 * replaced are written as escapes instead of being lost.
 */
#include "cad/dxf/TextCodec.h"

#include <algorithm>
#include <cstdio>

#include "cad/win/Utf8.h"

namespace cad::dxf {

namespace {

struct CodePageName {
  std::string_view name;
  UINT codePage;
};

// $DWGCODEPAGE names as CAD programs write them, compared without regard to case.
constexpr CodePageName kCodePageNames[] = {
    {"ASCII", 20127},    {"ISO8859-1", 1252}, {"ANSI_874", 874},   {"ANSI_932", 932},
    {"ANSI_936", 936},   {"ANSI_949", 949},   {"ANSI_950", 950},   {"ANSI_1250", 1250},
    {"ANSI_1251", 1251}, {"ANSI_1252", 1252}, {"ANSI_1253", 1253}, {"ANSI_1254", 1254},
    {"ANSI_1255", 1255}, {"ANSI_1256", 1256}, {"ANSI_1257", 1257}, {"ANSI_1258", 1258},
    {"ANSI_1361", 1361}, {"DOS437", 437},     {"DOS850", 850},     {"DOS866", 866},
    {"DOS932", 932},     {"GB2312", 936},     {"BIG5", 950},       {"KSC5601", 949},
    {"UTF8", CP_UTF8},   {"UTF-8", CP_UTF8},
};

// Only a is folded to upper case, and only its ASCII letters, so b must be in upper case already,
// as the names in the table are: "ansi_936" matches "ANSI_936".
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // A carriage return is cut from the end alone, where a CRLF line ending leaves one.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// The code unit of a \U+XXXX escape at text[i], or -1 when there is none.
long EscapeAt(const std::wstring& text, std::size_t i) {
  // An escape is exactly seven characters, so one cut short by the end of the text is none.
  // "\U+00e9" gives 0xE9; a fifth digit would be ordinary text.
  if (i + 7 > text.size() || text[i] != L'\\' || (text[i + 1] != L'U' && text[i + 1] != L'u') ||
      text[i + 2] != L'+') {
    return -1;
  }
  long unit = 0;
  for (std::size_t k = i + 3; k < i + 7; ++k) {
    int digit = HexDigit(text[k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

std::wstring ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  std::wstring direct;
  // UTF-8 that the direct decoder refuses falls through to the general conversion below.
  if (codePage == CP_UTF8 && cad::win::DecodeUtf8(bytes, direct)) return direct;
  int length = static_cast<int>(bytes.size());
  // The first call only measures. A result of 0 leaves the text empty.
  int needed = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (needed > 0) MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), needed);
  return wide;
}

// Converts text to codePage; returns false when a character had to be replaced.
bool ToNarrow(UINT codePage, std::wstring_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  int length = static_cast<int>(text.size());
  // WideCharToMultiByte does not accept a used-default flag for UTF-8, so there a replacement goes
  // unreported and success means only that some bytes came out.
  LPBOOL flag = codePage == CP_UTF8 ? nullptr : &usedDefault;
  int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, flag);
  out.assign(static_cast<std::size_t>(needed), '\0');
  if (needed > 0)
    WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), needed, nullptr, flag);
  return needed > 0 && !usedDefault;
}

void AppendEscape(std::string& out, unsigned unit) {
  char escape[12];
  std::snprintf(escape, sizeof escape, "\\U+%04X", unit & 0xFFFFu);
  out += escape;
}

}  // namespace

std::optional<UINT> CodePageFromName(std::string_view name) {
  name = Trim(name);
  for (const CodePageName& entry : kCodePageNames) {
    if (SameName(name, entry.name)) return entry.codePage;
  }
  return std::nullopt;
}

bool IsUtf8Version(std::string_view version) {
  version = Trim(version);
  // With the length fixed at six, comparing as strings orders the versions: "AC1018" is below
  // "AC1021", "AC1032" above it.
  return version.size() == 6 && version.substr(0, 2) == "AC" && version >= "AC1021";
}

TextCodec TextCodec::ForFile(std::string_view version, std::string_view dwgCodePage) {
  if (IsUtf8Version(version)) return TextCodec(CP_UTF8);
  if (std::optional<UINT> named = CodePageFromName(dwgCodePage)) return TextCodec(*named);
  return TextCodec(GetACP());
}

std::wstring TextCodec::Decode(std::string_view bytes) const {
  std::wstring text = ToWide(m_codePage, bytes);
  if (text.find(L'\\') == std::wstring::npos && text.find(L'^') == std::wstring::npos) return text;
  std::wstring decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'^' && i + 1 < text.size()) {
      wchar_t next = text[i + 1];
      if (next == L' ') {
        decoded += L'^';
        ++i;
        continue;
      }
      // The characters from @ (0x40) to _ (0x5F) stand for the codes 0 to 31: in "^J", 0x4A - 0x40
      // gives 10.
      if (next >= L'@' && next <= L'_') {
        decoded += static_cast<wchar_t>(next - L'@');
        ++i;
        continue;
      }
    }
    long unit = EscapeAt(text, i);
    if (unit >= 0) {
      // A low half must follow directly, seven characters on. "\U+D83D\U+DE00" gives 0x10000 +
      // (0x3D << 10) + 0x200 = 0x1F600, and i moves 13 here and one more in the loop. A half
      // without its partner is kept as a unit of its own.
      long low = unit >= 0xD800 && unit < 0xDC00 ? EscapeAt(text, i + 7) : -1;
      if (low >= 0xDC00 && low < 0xE000) {
        decoded += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 13;
      } else {
        decoded += static_cast<wchar_t>(unit);
        i += 6;
      }
      continue;
    }
    decoded += c;
  }
  return decoded;
}

// Converts the characters 0x20 to 0x7E in one go and compares the bytes. Encode's shortcut depends
// on the result, because it copies characters without asking the code page.
bool TextCodec::KeepsAscii(UINT codePage) {
  std::wstring printable;
  for (wchar_t c = 0x20; c < 0x7F; ++c) printable += c;
  std::string narrow;
  return ToNarrow(codePage, printable, narrow) &&
         std::equal(printable.begin(), printable.end(), narrow.begin(), narrow.end());
}

std::string TextCodec::Encode(std::wstring_view text) const {
  // Most texts of a drawing (numbers, codes) need neither escapes nor a conversion.
  if (m_keepsAscii && std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return c >= 0x20 && c < 0x7F && c != L'^' && c != L'\\';
      })) {
    return std::string(text.begin(), text.end());
  }
  std::wstring carets;
  carets.reserve(text.size());
  const std::wstring whole(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    // A literal "\U+0041" becomes "\U+005CU+0041", which Decode turns back into the same seven
    // characters. Other backslashes pass unchanged.
    if (c == L'\\' && EscapeAt(whole, i) >= 0) {
      // A backslash that would read as the start of an escape is escaped itself.
      carets += L"\\U+005C";
    } else if (c == L'^') {
      // The space keeps a literal "^J" from reading as a line feed: it is written "^ J".
      carets += L"^ ";
    } else if (c >= 0 && c < 0x20) {
      carets += L'^';
      carets += static_cast<wchar_t>(c + L'@');
    } else {
      carets += c;
    }
  }
  std::string out;
  // The whole text is tried first, so the slower loop below runs only when that conversion fails.
  if (ToNarrow(m_codePage, carets, out)) return out;

  // Some character is missing from the code page: convert one at a time and escape
  // those that do not convert.
  out.clear();
  std::string piece;
  for (wchar_t c : carets) {
    if (ToNarrow(m_codePage, std::wstring_view(&c, 1), piece)) {
      out += piece;
    } else if (static_cast<unsigned long>(c) > 0xFFFF) {
      // An escape has four digits, so a larger character is split into a surrogate pair: 0x1F600
      // leaves v = 0xF600, giving D83D and DE00, which Decode joins again.
      unsigned long v = static_cast<unsigned long>(c) - 0x10000;
      AppendEscape(out, static_cast<unsigned>(0xD800 + (v >> 10)));
      AppendEscape(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    } else {
      AppendEscape(out, static_cast<unsigned>(c));
    }
  }
  return out;
}

}  // namespace cad::dxf
