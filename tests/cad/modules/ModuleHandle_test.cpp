/*
 * Checks that GetModuleHandleExW maps an address to the loaded image holding it and gives a null
 * handle for anything else.
 */
#include <gtest/gtest.h>

#include <memory>

#include "cad/sdk/WinApi.h"

namespace {

// With the reference count left unchanged, there is no handle to free after a lookup.
constexpr DWORD kFromAddress =
    GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;

int g_programData = 0;
void ProgramCode() {}

// The handle starts as a non-null value, so a failed lookup that leaves it untouched is caught:
// the result must be true exactly when the handle is non-null.
HMODULE HandleOf(const void* address, DWORD flags = kFromAddress) {
  HMODULE module = reinterpret_cast<HMODULE>(&g_programData);  // must be overwritten
  const BOOL found = GetModuleHandleExW(flags, static_cast<LPCWSTR>(address), &module);
  EXPECT_EQ(found != FALSE, module != nullptr) << "the answer and the handle disagree";
  return module;
}

TEST(ModuleHandle, AddressesOfOneImageShareItsHandle) {
  const HMODULE program = HandleOf(reinterpret_cast<const void*>(&ProgramCode));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(HandleOf(&g_programData), program);
  // The function under test serves as the address in a second image, apart from the test program.
  const HMODULE library = HandleOf(reinterpret_cast<const void*>(&GetModuleHandleExW));
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library, program);
}

TEST(ModuleHandle, FindsNothingOutsideAnImageOrByName) {
  const auto heap = std::make_unique<int>(0);
  const struct {
    const char* what;
    const void* address;
    DWORD flags;
  } cases[] = {
      {"a heap address", heap.get(), kFromAddress},
      {"no address", nullptr, kFromAddress},
      {"a module name", L"cad_modules", GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HandleOf(c.address, c.flags), nullptr);
  }
  // The address is a good one here; the call fails because there is nowhere to put the handle.
  EXPECT_FALSE(GetModuleHandleExW(kFromAddress, reinterpret_cast<LPCWSTR>(&ProgramCode), nullptr));
}

}  // namespace
