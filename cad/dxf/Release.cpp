/*
 * Turns the bytes a database would be saved as into the same drawing in another DXF release,
 * returned as a string or written to a file. DrawingInRelease checks the release, fetches the
 * bytes and lets Rewritten parse them and replace the $ACADVER value and the texts whose encoding
 * changes, while other groups stay as they are. SaveDrawingInRelease touches the disk only once
 * that whole result exists.
 */
#include "cad/dxf/Release.h"

#include <optional>
#include <vector>

#include "cad/dxf/DrawingFile.h"
#include "cad/dxf/Image.h"
#include "cad/dxf/SafeSave.h"
#include "cad/dxf/TextCodec.h"
#include "cad/dxf/Writer.h"

namespace cad::dxf {
namespace {

// Group codes whose values are texts; every other value is a number or a handle, ASCII.
bool IsTextCode(int code) {
  // The range 1 to 9 takes in handles of group 5 as well; being ASCII, they are then passed over
  // by NeedsRecoding.
  return (code >= 1 && code <= 9) || (code >= 300 && code <= 309) || (code >= 410 && code <= 419) ||
         (code >= 430 && code <= 439) || (code >= 470 && code <= 479) || code == 999 ||
         (code >= 1000 && code <= 1003);
}

// Only a value with a byte outside ASCII or an escape reads differently in another codec.
bool NeedsRecoding(std::string_view value) {
  for (char c : value) {
    // Where char is signed, byte E9 hex would be -23 and pass for ASCII without the cast.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return value.find("\\U+") != std::string_view::npos;
}

std::optional<std::string> Rewritten(std::string bytes, std::string_view version,
                                     std::string* error) {
  std::optional<Image> image = Image::Parse(std::move(bytes), "drawing", error);
  if (!image) return std::nullopt;
  // Release names are equally long, so comparing them as strings gives their order. A drawing
  // without a version is empty, sorts first and is refused too.
  if (image->Version() < "AC1015" || image->Version() > "AC1032") {
    if (error != nullptr) {
      *error = "a drawing of release " +
               std::string(image->Version().empty() ? "AC1009" : image->Version()) +
               " is written in its own release only";
    }
    return std::nullopt;
  }
  const std::optional<std::size_t> page = image->FindHeaderValue("$DWGCODEPAGE");
  const std::string_view pageName = page ? image->TrimmedValue(*page) : std::string_view();
  const TextCodec from = TextCodec::ForFile(image->Version(), pageName);
  const TextCodec to = TextCodec::ForFile(version, pageName);
  std::vector<Splice> splices;
  const std::optional<std::size_t> acadver = image->FindHeaderValue("$ACADVER");
  for (std::size_t i = 0; i < image->GroupCount(); ++i) {
    const int code = image->Code(i);
    std::string value;
    // Tested before the text check, since the version stands in a text group itself.
    if (acadver && i == *acadver) {
      value = std::string(version);
    } else if (from.CodePage() != to.CodePage() && IsTextCode(code) &&
               NeedsRecoding(image->Value(i))) {
      value = to.Encode(from.Decode(image->Value(i)));
    } else {
      continue;
    }
    std::string group;
    AppendGroup(*image, group, code, value);
    // Each splice replaces exactly one group, and the loop adds them in ascending order.
    splices.push_back(Splice{i, i + 1, std::move(group)});
  }
  return WriteImageToString(*image, splices);
}

}  // namespace

// Narrower than the range Rewritten accepts as a source: a drawing kept in a release between these
// two can be converted, but not to one.
bool IsWritableRelease(std::string_view version) {
  return version == "AC1015" || version == "AC1032";
}

std::optional<std::string> DrawingInRelease(AcDbDatabase& db, std::string_view version,
                                            std::string* error) {
  if (!IsWritableRelease(version)) {
    if (error != nullptr) *error = "release " + std::string(version) + " cannot be written";
    return std::nullopt;
  }
  std::optional<std::string> bytes = DrawingBytes(db, error);
  if (!bytes) return std::nullopt;
  return Rewritten(std::move(*bytes), version, error);
}

bool SaveDrawingInRelease(AcDbDatabase& db, const std::string& path, std::string_view version,
                          std::string* error) {
  std::optional<std::string> bytes = DrawingInRelease(db, version, error);
  if (!bytes) return false;
  return SaveFileSafely(
      path, [&](const ByteSink& sink) { return sink(*bytes); }, error);
}

}  // namespace cad::dxf
