// The subset of the Windows API that the module calls: basic types and the code-page
// conversions, implemented by the stand-in host (cad/win); the window subset is in
// cad/sdk/WinUser.h, included at the end.
#pragma once

#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using WCHAR = wchar_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPCCH = const char*;
using LPCWCH = const wchar_t*;
using LPBOOL = BOOL*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;

extern "C" {

// The system's ANSI code page (936 unless the host is set otherwise).
UINT GetACP();

// Converts cbMultiByte bytes of lpMultiByteStr (-1: up to and including its
// terminating null) from code page CodePage to wide characters. With cchWideChar 0,
// returns the number of wide characters needed and writes nothing; otherwise writes at
// most cchWideChar characters and returns how many it wrote, or 0 when they do not fit.
// Bytes that do not decode become U+FFFD. dwFlags is ignored.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// Converts cchWideChar wide characters (-1: up to and including the terminating null)
// to code page CodePage. With cbMultiByte 0, returns the bytes needed; otherwise writes
// at most cbMultiByte bytes and returns how many, or 0 when they do not fit. A character
// the code page lacks becomes lpDefaultChar's first byte ("?" when null), and
// *lpUsedDefaultChar (when given) is set to TRUE. dwFlags is ignored.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

}  // extern "C"

#include "cad/sdk/WinUser.h"
