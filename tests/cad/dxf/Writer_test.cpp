#include "cad/dxf/Writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace cad::dxf {
namespace {

const std::string kDrawing =
    "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"
    "  0\r\nLINE\r\n  5\r\n2A\r\n  8\r\nWALLS\r\n 10\r\n0.0\r\n"
    "  0\r\nTEXT\r\n  5\r\n2B\r\n  8\r\n0\r\n  1\r\nabc\r\n1001\r\nAPP\r\n"
    "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";

Image Parsed(const std::string& bytes) {
  std::string error;
  std::optional<Image> image = Image::Parse(bytes, "w.dxf", &error);
  EXPECT_TRUE(image) << error;
  return std::move(*image);
}

// Group index of the first group with this code and value.
std::size_t Find(const Image& image, int code, std::string_view value) {
  for (std::size_t i = 0; i < image.GroupCount(); ++i) {
    if (image.Code(i) == code && image.Value(i) == value) return i;
  }
  ADD_FAILURE() << "no group " << code << "/" << value;
  return 0;
}

TEST(Writer, AppendGroupFollowsTheFilesSpelling) {
  const struct {
    std::string file;
    int code;
    const char* expected;
  } cases[] = {
      {kDrawing, 8, "  8\r\nX\r\n"},
      {kDrawing, 40, " 40\r\nX\r\n"},
      {kDrawing, 1001, "1001\r\nX\r\n"},
      {"0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", 8, "8\nX\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Image image = Parsed(c.file);
    std::string out;
    AppendGroup(image, out, c.code, "X");
    EXPECT_EQ(out, c.expected);
  }
}

TEST(Writer, SplicesChangeOnlyTheirGroups) {
  Image image = Parsed(kDrawing);
  const std::size_t layer = Find(image, 8, "WALLS");
  const std::size_t text = Find(image, 1, "abc");
  const Object& line = image.Objects()[0];

  std::string newLayer;
  AppendGroup(image, newLayer, 8, "DOORS");
  std::string inserted;
  AppendGroup(image, inserted, 40, "2.5");
  std::string newText;
  AppendGroup(image, newText, 1, "xyz");
  std::vector<Splice> splices = {
      {layer, layer + 1, newLayer},
      {text, text, inserted},
      {text, text + 1, newText},
  };
  Image edited = Parsed(WriteImageToString(image, splices));
  EXPECT_EQ(edited.Value(Find(edited, 8, "DOORS")), "DOORS");
  std::size_t height = Find(edited, 40, "2.5");
  EXPECT_EQ(edited.Value(height + 1), "xyz");
  EXPECT_EQ(edited.Code(height + 2), 1001) << "unknown groups after the edit stay";
  EXPECT_EQ(edited.Bytes().size(), kDrawing.size() + std::string(" 40\r\n2.5\r\n").size());

  std::vector<Splice> erase = {{line.first, line.end, ""}};
  Image without = Parsed(WriteImageToString(image, erase));
  ASSERT_EQ(without.Objects().size(), 1u);
  EXPECT_EQ(without.Objects()[0].type(), "TEXT");
  EXPECT_EQ(without.Bytes(), kDrawing.substr(0, image.GroupBegin(line.first)) +
                                 kDrawing.substr(image.GroupBegin(line.end)));
}

TEST(Writer, StopsWhenTheSinkRefuses) {
  Image image = Parsed(kDrawing);
  std::string newText;
  AppendGroup(image, newText, 1, "xyz");
  std::vector<Splice> splices = {{4, 5, newText}};
  int calls = 0;
  bool ok = WriteImage(image, splices, [&calls](std::string_view) { return ++calls < 2; });
  EXPECT_FALSE(ok);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace cad::dxf
