// The subset of the CAD host's plug-in SDK that the module calls, declared in our own
// words with the SDK's names and call shapes. Implemented by the stand-in host (cad/).
#pragma once

#include "cad/sdk/AcAp.h"
#include "cad/sdk/AcDb.h"
#include "cad/sdk/AcEd.h"
#include "cad/sdk/AcEdJig.h"
#include "cad/sdk/AcGe.h"
#include "cad/sdk/AcGi.h"
#include "cad/sdk/AcRx.h"
#include "cad/sdk/Ads.h"
#include "cad/sdk/WinApi.h"
