// Writing an image back: unchanged groups as their bytes, edits laid over them.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cad/dxf/Image.h"

namespace cad::dxf {

// Groups [first, last) of the image are written as bytes instead; first == last
// inserts bytes before group first (first may be the group count: at the very end).
struct Splice {
  std::size_t first;
  std::size_t last;
  std::string bytes;
};

// Receives the written bytes piece by piece; returns false when it cannot take them.
using ByteSink = std::function<bool(std::string_view)>;

// Appends one group to out spelled as the image spells its groups: its line end and,
// when the file right-aligns its codes, the code in three columns.
void AppendGroup(const Image& image, std::string& out, int code, std::string_view value);

// Writes the image through sink with splices applied. Splices must be sorted by first
// and must not overlap. Returns false as soon as the sink refuses a piece.
bool WriteImage(const Image& image, std::span<const Splice> splices, const ByteSink& sink);

// The image with splices applied, as one string.
std::string WriteImageToString(const Image& image, std::span<const Splice> splices = {});

}  // namespace cad::dxf
