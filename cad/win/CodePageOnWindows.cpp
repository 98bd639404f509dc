// The code-page layer of a Windows build: the conversions are the system's own, and only
// what CP_ACP stands for is the host's setting, as in the stand-in, so that the same
// tests run on both. The system calls are reached by name, as the calls of the same names
// here take their place for the program.
#include "cad/win/CodePage.h"

using FARPROC = int(WINAPI*)();

extern "C" {
__declspec(dllimport) HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
__declspec(dllimport) FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
__declspec(dllimport) BOOL WINAPI IsValidCodePage(UINT CodePage);
}

namespace {

using MultiByteToWideCharCall = int(WINAPI*)(UINT, DWORD, LPCCH, int, LPWSTR, int);
using WideCharToMultiByteCall = int(WINAPI*)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL);

UINT g_ansiCodePage = 936;

template <typename Call>
Call SystemCall(const char* name) {
  // Through a generic pointer: the system hands every call back untyped.
  return reinterpret_cast<Call>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

UINT Resolved(UINT codePage) { return codePage == CP_ACP ? g_ansiCodePage : codePage; }

}  // namespace

namespace cad::win {

bool SetAnsiCodePage(UINT codePage) {
  if (!IsCodePageSupported(codePage)) return false;
  g_ansiCodePage = codePage;
  return true;
}

bool IsCodePageSupported(UINT codePage) { return codePage != CP_ACP && IsValidCodePage(codePage); }

}  // namespace cad::win

extern "C" UINT WINAPI GetACP() { return g_ansiCodePage; }

extern "C" int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr,
                                          int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
  static const auto call = SystemCall<MultiByteToWideCharCall>("MultiByteToWideChar");
  return call(Resolved(CodePage), dwFlags, lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar);
}

extern "C" int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr,
                                          int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                          LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  static const auto call = SystemCall<WideCharToMultiByteCall>("WideCharToMultiByte");
  return call(Resolved(CodePage), dwFlags, lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte,
              lpDefaultChar, lpUsedDefaultChar);
}
