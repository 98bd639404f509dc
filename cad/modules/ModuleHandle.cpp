// The Windows call by which a module finds its own handle, answered from the dynamic
// loader's map of loaded images.
#include <dlfcn.h>

#include "cad/sdk/WinApi.h"

extern "C" BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
  if (phModule == nullptr) return FALSE;
  *phModule = nullptr;
  if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0 || lpModuleName == nullptr)
    return FALSE;
  Dl_info info{};
  if (dladdr(lpModuleName, &info) == 0 || info.dli_fbase == nullptr) return FALSE;
  *phModule = static_cast<HMODULE>(info.dli_fbase);
  return TRUE;
}
