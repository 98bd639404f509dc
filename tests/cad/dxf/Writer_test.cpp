/*
 * Checks that edits to a parsed drawing change their own bytes and nothing else. Two ways of
 * editing are covered: splices, which name ranges of groups in an image, and byte edits, which
 * name ranges of bytes and are sorted before they are written. Replacement groups are mostly built
 * with AppendGroup, so they match the file's layout, and results are parsed again or compared with
 * pieces cut from the original. Positions refer to the unedited image throughout, so an earlier
 * edit doesn't shift a later one.
 */
#include "cad/dxf/Writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace cad::dxf {
namespace {

// Codes are padded to three columns and lines end in CR LF, the spelling that new groups must
// copy. Counted from 0, LINE starts at group 2, WALLS is group 4, TEXT starts at group 6 and abc
// is group 9.
const std::string kDrawing =
    "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"
    "  0\r\nLINE\r\n  5\r\n2A\r\n  8\r\nWALLS\r\n 10\r\n0.0\r\n"
    "  0\r\nTEXT\r\n  5\r\n2B\r\n  8\r\n0\r\n  1\r\nabc\r\n1001\r\nAPP\r\n"
    "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";

// Also used on freshly written output, where a successful parse is itself part of the check.
// Callers pass temporary strings and keep using the image afterwards, so it must not depend on the
// argument staying alive.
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
  // FAIL can't be used in a function that returns a value, so the failure is recorded and index 0
  // returned to let the test go on.
  ADD_FAILURE() << "no group " << code << "/" << value;
  return 0;
}

TEST(Writer, AppendGroupFollowsTheFilesSpelling) {
  // Padding and line ends come from the image, not from a fixed format: code 8 becomes two blanks
  // and 8 in the padded file but a bare 8 in the last one. 1001 is already wider than three
  // columns and gets no blanks.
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
  // Ranges are half open, so {text, text} covers nothing and inserts before the group, while
  // {text, text + 1} replaces it. Both start at the same group, and the insertion is listed first.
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
  // WALLS and DOORS have equal length, as do abc and xyz, so the file grows by just the 10 bytes
  // of the inserted group.
  EXPECT_EQ(edited.Bytes().size(), kDrawing.size() + std::string(" 40\r\n2.5\r\n").size());

  // Groups 2 up to but not including 6 go, the whole LINE object with its leading 0 group.
  std::vector<Splice> erase = {{line.first, line.end, ""}};
  Image without = Parsed(WriteImageToString(image, erase));
  ASSERT_EQ(without.Objects().size(), 1u);
  EXPECT_EQ(without.Type(without.Objects()[0]), "TEXT");
  EXPECT_EQ(without.Bytes(), kDrawing.substr(0, image.GroupBegin(line.first)) +
                                 kDrawing.substr(image.GroupBegin(line.end)));
}

// Edits made in any order are written in the order of their bytes; an insertion before
// a group goes before the group's replacement, insertions at one place in the order made.
TEST(Writer, ByteEditsAreWrittenInTheOrderOfTheirBytes) {
  Image image = Parsed(kDrawing);
  const std::size_t text = Find(image, 1, "abc");
  const Object& line = image.Objects()[0];
  const std::uint64_t textAt = image.GroupBegin(text);
  auto edit = [&](ByteEdits& edits, std::uint64_t begin, std::uint64_t end, std::string bytes) {
    // The mark has to be taken before the text is appended: the replacement is what lies in the
    // shared buffer from the mark on.
    const std::size_t mark = edits.Mark();
    edits.Bytes() += bytes;
    edits.Replace(begin, end, mark);
  };
  ByteEdits edits;
  edit(edits, textAt, image.GroupEnd(text), "  1\r\nxyz\r\n");
  // The group count is accepted as an index and gives the end of the last group, so this edit cuts
  // whatever follows it.
  edit(edits, image.GroupBegin(image.GroupCount()), image.Bytes().size(), "");
  edit(edits, textAt, textAt, " 40\r\n2.5\r\n");
  edit(edits, image.GroupBegin(line.first), image.GroupBegin(line.end), "");
  edit(edits, textAt, textAt, " 41\r\n0.5\r\n");
  // The edits were made out of order, with the LINE object's removal fourth although its bytes
  // come first; sorting puts them in file order for Write.
  edits.Sort();
  std::string written;
  auto into = [&written](std::string_view piece) {
    written += piece;
    return true;
  };
  ASSERT_TRUE(edits.Write(image.Bytes(), into));
  const std::string bytes(image.Bytes());
  EXPECT_EQ(written,
            bytes.substr(0, image.GroupBegin(line.first)) +
                bytes.substr(image.GroupBegin(line.end), textAt - image.GroupBegin(line.end)) +
                " 40\r\n2.5\r\n 41\r\n0.5\r\n  1\r\nxyz\r\n" +
                bytes.substr(image.GroupEnd(text),
                             image.GroupBegin(image.GroupCount()) - image.GroupEnd(text)));

  // From a byte on: the text object alone, with its edits.
  const Object& object = image.Objects()[1];
  ByteEdits own;
  edit(own, textAt, image.GroupEnd(text), "  1\r\nxyz\r\n");
  written.clear();
  const std::uint64_t end = image.GroupBegin(object.end);
  // The view is cut at the object's end but still starts at byte 0, so the edit's offsets into the
  // whole file stay valid; the last argument says where output begins. A single edit needs no
  // sorting.
  ASSERT_TRUE(
      own.Write(std::string_view(bytes).substr(0, end), into, image.GroupBegin(object.first)));
  EXPECT_EQ(written, "  0\r\nTEXT\r\n  5\r\n2B\r\n  8\r\n0\r\n  1\r\nxyz\r\n1001\r\nAPP\r\n");
}

TEST(Writer, StopsWhenTheSinkRefuses) {
  Image image = Parsed(kDrawing);
  std::string newText;
  AppendGroup(image, newText, 1, "xyz");
  std::vector<Splice> splices = {{4, 5, newText}};
  int calls = 0;
  // The sink takes the first piece and refuses the second. A count of exactly 2 shows that nothing
  // more is offered after a refusal.
  bool ok = WriteImage(image, splices, [&calls](std::string_view) { return ++calls < 2; });
  EXPECT_FALSE(ok);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace cad::dxf
