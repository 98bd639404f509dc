// The subset of the dialog class library (CAcUiDialog and the MFC classes under it) that
// the module calls, declared in our own words. Implemented by the stand-in host (cad/ui).
#pragma once

#include "cad/sdk/WinApi.h"
