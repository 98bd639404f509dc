// SVG pictures of arbitrary drawings: a drawing the reader accepts must draw without
// fault into one whole document, leaving nothing open, also when its blocks nest or
// contain themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/commands/SvgPicture.h"
#include "cad/dxf/DrawingFile.h"
#include "fuzz/OpenCodecs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OpenDrawingCodecs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::unique_ptr<AcDbDatabase> db = cad::dxf::ReadDrawingFromBytes(
      std::string(reinterpret_cast<const char*>(data), size), "fuzz.dxf", &error);
  if (!db) return 0;
  cad::commands::SvgCounts counts;
  const std::string svg = cad::commands::DrawSvgPicture(*db, {}, counts);
  if (!svg.starts_with("<?xml") || !svg.ends_with("</svg>\n") || db->openObjectCount() != 0)
    std::abort();
  return 0;
}
