// The subset of the Windows API that the module calls: basic types, the code-page
// conversions (implemented by the stand-in host in cad/win) and the module's own handle
// (cad/apps); the window subset is in cad/sdk/WinUser.h, included before that call.
#pragma once

#include <cstdint>

// The calling convention of the system's calls: it is part of their linked names on
// 32-bit Windows, and means nothing elsewhere.
#if defined(_WIN32)
#define WINAPI __stdcall
#else
#define WINAPI
#endif

using BOOL = int;
using UINT = unsigned int;
// Windows' own spelling: unsigned long, 32 bits there.
#if defined(_WIN32)
using DWORD = unsigned long;
#else
using DWORD = std::uint32_t;
#endif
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
UINT WINAPI GetACP();

// Converts cbMultiByte bytes of lpMultiByteStr (-1: up to and including its
// terminating null) from code page CodePage to wide characters. With cchWideChar 0,
// returns the number of wide characters needed and writes nothing; otherwise writes at
// most cchWideChar characters and returns how many it wrote, or 0 when they do not fit.
// Bytes that do not decode become U+FFFD. dwFlags is ignored.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);

// Converts cchWideChar wide characters (-1: up to and including the terminating null)
// to code page CodePage. With cbMultiByte 0, returns the bytes needed; otherwise writes
// at most cbMultiByte bytes and returns how many, or 0 when they do not fit. A character
// the code page lacks becomes lpDefaultChar's first byte ("?" when null), and
// *lpUsedDefaultChar (when given) is set to TRUE. dwFlags is ignored.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

}  // extern "C"

#include "cad/sdk/WinUser.h"

inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

extern "C" {

// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, sets *phModule to the handle of the loaded
// module (program or library) whose image holds the address lpModuleName, and returns
// TRUE; FALSE with *phModule null when none does. A module's handle is its load address.
// The stand-in keeps no reference counts, so GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT
// changes nothing there (callers that want no reference pass it, as on Windows); finding a
// module by its name is not supported and fails.
BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);

}  // extern "C"
