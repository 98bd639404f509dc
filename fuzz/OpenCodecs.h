// For fuzz targets that read drawings: the code-page layer opens its converters once and
// keeps them for the life of the process; opening them in LLVMFuzzerInitialize keeps that
// out of the leak check of the first inputs.
#pragma once

#include "cad/dxf/TextCodec.h"

inline void OpenDrawingCodecs() {
  for (UINT codePage : {936u, static_cast<UINT>(CP_UTF8)}) {
    cad::dxf::TextCodec codec(codePage);
    codec.Decode(codec.Encode(L"\u94A2\u00D8"));
  }
}
