// Host-side control of the Windows code-page stand-in.
#pragma once

#include "cad/sdk/WinApi.h"

namespace cad::win {

// Sets the system ANSI code page that CP_ACP stands for. Returns false (and keeps the
// old one) when the code page is not supported.
bool SetAnsiCodePage(UINT codePage);

// True when conversions to and from the code page are available.
bool IsCodePageSupported(UINT codePage);

}  // namespace cad::win
