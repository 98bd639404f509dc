#include "cad/dxf/Writer.h"

#include <charconv>

namespace cad::dxf {

void AppendGroup(const Image& image, std::string& out, int code, std::string_view value) {
  char digits[8];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, code);
  std::size_t length = static_cast<std::size_t>(end - digits);
  if (image.RightAlignedCodes() && length < 3) out.append(3 - length, ' ');
  out.append(digits, length);
  out += image.LineEnd();
  out += value;
  out += image.LineEnd();
}

bool WriteImage(const Image& image, std::span<const Splice> splices, const ByteSink& sink) {
  const std::string_view bytes = image.Bytes();
  std::uint64_t done = 0;
  for (const Splice& splice : splices) {
    std::uint64_t from = image.GroupBegin(splice.first);
    if (from > done && !sink(bytes.substr(done, from - done))) return false;
    if (!splice.bytes.empty() && !sink(splice.bytes)) return false;
    done = splice.last > splice.first ? image.GroupBegin(splice.last) : from;
  }
  if (done < bytes.size() && !sink(bytes.substr(done))) return false;
  return true;
}

std::string WriteImageToString(const Image& image, std::span<const Splice> splices) {
  std::string out;
  out.reserve(image.Bytes().size());
  WriteImage(image, splices, [&out](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

}  // namespace cad::dxf
