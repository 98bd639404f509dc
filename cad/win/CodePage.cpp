/*
 * Converts text between multibyte code pages and the host's wide characters behind the Windows
 * call names, with iconv doing the work for the table-driven pages. Each conversion resolves
 * CP_ACP through one process-wide setting, then takes one of three paths: plain ASCII is copied,
 * UTF-8 goes to the host's codec, and the rest goes through a cached iconv descriptor under
 * ConverterLock. The paths all write through a Sink, which settles the return value.
 */
#include "cad/win/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "cad/win/Utf8.h"

namespace {

// What CP_ACP stands for until SetAnsiCodePage succeeds. It must not hold CP_ACP itself, or
// Resolve would hand back a number that names no converter.
UINT g_ansiCodePage = 936;

// NULL is what makes a code page unsupported. UTF-8 is absent because the callers serve it before
// they ask for a converter.
const char* IconvName(UINT codePage) {
  switch (codePage) {
    case 20127:
      return "ASCII";
    case 437:
      return "CP437";
    case 850:
      return "CP850";
    case 866:
      return "CP866";
    case 874:
      return "CP874";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    case 1250:
      return "CP1250";
    case 1251:
      return "CP1251";
    case 1252:
      return "CP1252";
    case 1253:
      return "CP1253";
    case 1254:
      return "CP1254";
    case 1255:
      return "CP1255";
    case 1256:
      return "CP1256";
    case 1257:
      return "CP1257";
    case 1258:
      return "CP1258";
    case 1361:
      return "JOHAB";
    case 54936:
      return "GB18030";
    default:
      return nullptr;
  }
}

UINT Resolve(UINT codePage) { return codePage == CP_ACP ? g_ansiCodePage : codePage; }

// iconv descriptors are costly to open; one per code page and direction is kept for the
// life of the process. A descriptor keeps state between calls, so that they are used by
// one thread at a time (ConverterLock), as the system's calls may be made from any.
class OpenConverters {
 public:
  // Runs at process exit, when the static in Converter is destroyed.
  ~OpenConverters() {
    for (auto& [key, cd] : m_open) iconv_close(cd);
  }
  std::map<std::pair<UINT, bool>, iconv_t>& Map() { return m_open; }

 private:
  std::map<std::pair<UINT, bool>, iconv_t> m_open;
};

// The lock is not recursive: Converter expects its caller to hold it already and must not take it
// itself.
std::mutex& ConverterLock() {
  static std::mutex lock;
  return lock;
}

// Held with ConverterLock, as is what is done with the descriptor.
iconv_t Converter(UINT codePage, bool toWide) {
  static OpenConverters converters;
  auto& open = converters.Map();
  // The direction is part of the key, since an iconv descriptor converts one way only.
  auto key = std::make_pair(codePage, toWide);
  if (auto it = open.find(key); it != open.end()) {
    // The previous user may have left the descriptor in the middle of a shift state; the call with
    // null arguments returns it to the initial one.
    iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }
  const char* name = IconvName(codePage);
  if (name == nullptr) return reinterpret_cast<iconv_t>(-1);
  iconv_t cd = toWide ? iconv_open("WCHAR_T", name) : iconv_open(name, "WCHAR_T");
  // A failed open is not stored, so the map holds usable descriptors only and the destructor may
  // close each of them.
  if (cd != reinterpret_cast<iconv_t>(-1)) open.emplace(key, cd);
  return cd;
}

// Writes into out when it has room, and counts in any case, so that one routine serves
// both the size query and the conversion.
template <typename Char>
class Sink {
 public:
  Sink(Char* out, int capacity) : m_out(out), m_capacity(capacity) {}
  void Put(const Char* chars, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      // Past the capacity, characters are counted but not stored. With room for 3 and 5 characters
      // put, the first 3 are written and m_count ends at 5.
      if (m_out != nullptr && m_count < m_capacity) m_out[m_count] = chars[i];
      ++m_count;
    }
  }
  int Result() const {
    // Text that did not fit yields 0, though the buffer already holds its beginning. Without a
    // buffer the full count is the answer to a size query.
    if (m_out != nullptr && m_count > m_capacity) return 0;
    return m_count;
  }

 private:
  Char* m_out;
  int m_capacity;
  int m_count = 0;
};

}  // namespace

namespace cad::win {

bool IsCodePageSupported(UINT codePage) {
  if (Resolve(codePage) == CP_UTF8) return true;
  // Taken for this call alone and released on return, so SetAnsiCodePage can call here without
  // holding it.
  const std::lock_guard<std::mutex> hold(ConverterLock());
  return Converter(Resolve(codePage), true) != reinterpret_cast<iconv_t>(-1) &&
         Converter(Resolve(codePage), false) != reinterpret_cast<iconv_t>(-1);
}

bool SetAnsiCodePage(UINT codePage) {
  // CP_ACP is refused first, because IsCodePageSupported would resolve it to the current setting
  // and accept it.
  if (codePage == CP_ACP || !IsCodePageSupported(codePage)) return false;
  g_ansiCodePage = codePage;
  return true;
}

}  // namespace cad::win

extern "C" {

UINT GetACP() { return g_ansiCodePage; }

int MultiByteToWideChar(UINT CodePage, DWORD, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0) return 0;
  // A negative length means terminated text. The terminator is converted and counted too, so "AB"
  // gives 3.
  std::size_t length =
      cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
  // A capacity of 0 is a size query even when a buffer is passed; the null pointer tells the Sink
  // so.
  Sink<wchar_t> sink(cchWideChar == 0 ? nullptr : lpWideCharStr, cchWideChar);

  std::size_t ascii = 0;
  while (ascii < length && static_cast<unsigned char>(lpMultiByteStr[ascii]) < 0x80) ++ascii;
  // Decided before the code page is looked at, so pure ASCII needs neither the lock nor a
  // descriptor.
  if (ascii == length) {
    for (std::size_t i = 0; i < length; ++i) {
      wchar_t c = static_cast<unsigned char>(lpMultiByteStr[i]);
      sink.Put(&c, 1);
    }
    return sink.Result();
  }
  if (Resolve(CodePage) == CP_UTF8) {
    const std::wstring wide = cad::win::DecodeUtf8Replacing(
        std::string_view(lpMultiByteStr, length), cad::win::Utf8Range::kRfc2279);
    sink.Put(wide.data(), wide.size());
    return sink.Result();
  }

  const std::lock_guard<std::mutex> hold(ConverterLock());
  iconv_t cd = Converter(Resolve(CodePage), true);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char* in = const_cast<char*>(lpMultiByteStr);
  std::size_t inLeft = length;
  wchar_t buffer[256];
  // Each pass fills at most 256 wide characters. When the buffer is full iconv fails with E2BIG,
  // which is no error here: in and inLeft have advanced and the next pass goes on from there.
  while (inLeft > 0) {
    char* out = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    // Stored before the error is examined, so that the good text ahead of a bad byte precedes its
    // replacement.
    sink.Put(buffer, (sizeof buffer - outLeft) / sizeof(wchar_t));
    // EILSEQ is an invalid sequence, EINVAL one cut short by the end of the input. Either costs
    // one byte and gives one U+FFFD: in code page 936, 'A' followed by a final 0x81 becomes 'A',
    // U+FFFD.
    if (rc == static_cast<std::size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
      const wchar_t replacement = 0xFFFD;
      sink.Put(&replacement, 1);
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return sink.Result();
}

int WideCharToMultiByte(UINT CodePage, DWORD, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
  // Cleared ahead of the argument checks, so the caller's flag is set on every return.
  if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = FALSE;
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0) return 0;
  std::size_t length =
      cchWideChar < 0 ? std::wcslen(lpWideCharStr) + 1 : static_cast<std::size_t>(cchWideChar);
  Sink<char> sink(cbMultiByte == 0 ? nullptr : lpMultiByteStr, cbMultiByte);

  // wchar_t may be signed; without the test against 0 a negative value would pass as ASCII.
  std::size_t ascii = 0;
  while (ascii < length && lpWideCharStr[ascii] >= 0 && lpWideCharStr[ascii] < 0x80) ++ascii;
  if (ascii == length) {
    for (std::size_t i = 0; i < length; ++i) {
      char c = static_cast<char>(lpWideCharStr[i]);
      sink.Put(&c, 1);
    }
    return sink.Result();
  }

  // Only the first byte of the caller's default is used.
  const char fallback = lpDefaultChar != nullptr ? lpDefaultChar[0] : '?';
  if (Resolve(CodePage) == CP_UTF8) {
    bool replaced = false;
    const std::string bytes = cad::win::EncodeUtf8(std::wstring_view(lpWideCharStr, length),
                                                   std::string_view(&fallback, 1),
                                                   cad::win::Utf8Range::kRfc2279, &replaced);
    sink.Put(bytes.data(), bytes.size());
    if (lpUsedDefaultChar != nullptr && replaced) *lpUsedDefaultChar = TRUE;
    return sink.Result();
  }

  const std::lock_guard<std::mutex> hold(ConverterLock());
  iconv_t cd = Converter(Resolve(CodePage), false);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(lpWideCharStr));
  // iconv counts bytes, not characters, on both sides.
  std::size_t inLeft = length * sizeof(wchar_t);
  char buffer[512];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    sink.Put(buffer, sizeof buffer - outLeft);
    // Here a whole wide character is skipped, not a byte, which keeps the input aligned on
    // character boundaries.
    if (rc == static_cast<std::size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
      sink.Put(&fallback, 1);
      if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = TRUE;
      in += sizeof(wchar_t);
      inLeft -= inLeft < sizeof(wchar_t) ? inLeft : sizeof(wchar_t);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return sink.Result();
}

}  // extern "C"
