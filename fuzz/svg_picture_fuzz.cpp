// SVG pictures of arbitrary drawings: a drawing the reader accepts must draw without
// fault into one whole document, leaving nothing open, also when its blocks nest or
// contain themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/commands/SvgPicture.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/dxf/TextCodec.h"

// The code-page layer keeps its converters for the life of the process; opening them
// here keeps that out of the leak check of the first inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (UINT codePage : {936u, static_cast<UINT>(CP_UTF8)}) {
    cad::dxf::TextCodec codec(codePage);
    codec.Decode(codec.Encode(L"\u94A2\u00D8"));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::unique_ptr<AcDbDatabase> db =
      cad::dxf::ReadDrawingFromBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.dxf", &error);
  if (!db) return 0;
  cad::commands::SvgCounts counts;
  const std::string svg = cad::commands::DrawSvgPicture(*db, {}, counts);
  if (!svg.starts_with("<?xml") || !svg.ends_with("</svg>\n") || db->openObjectCount() != 0) std::abort();
  return 0;
}
