#include "cad/dxf/Image.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cad/dxf/Writer.h"
#include "tests/support/Corpus.h"
#include "tests/support/Files.h"

namespace cad::dxf {
namespace {

using tallymere_test::ReadFile;

namespace fs = std::filesystem;

// Searching backwards from position 0 can match only at the very start, so this is a prefix test
// that does not run through the rest of a big file.
bool LooksBinary(const std::string& bytes) { return bytes.rfind("AutoCAD Binary DXF", 0) == 0; }

// Holds no state of its own. The parameter is a corpus, so the test below runs once for each
// corpus that BothCorpora returns.
class ImageCorpus : public ::testing::TestWithParam<tallymere_test::Corpus> {};

INSTANTIATE_TEST_SUITE_P(Corpora, ImageCorpus, ::testing::ValuesIn(tallymere_test::BothCorpora()),
                         tallymere_test::CorpusName);

// Reads each file twice, once as plain bytes and once through Load, and takes the plain bytes as
// the measure for what the writer gives back. Which outcome is expected follows from the bytes
// themselves, not from the file's name or folder.
TEST_P(ImageCorpus, AsciiDrawingsWriteBackByteForByteAndBinaryOnesAreRefused) {
  TALLYMERE_NEED_CORPUS(GetParam());
  const std::vector<fs::path> files = tallymere_test::DxfFiles(GetParam());
  int ascii = 0;
  int binary = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::string original = ReadFile(file);
    std::string error;
    std::optional<Image> image = Image::Load(file.string(), &error);
    if (LooksBinary(original)) {
      ++binary;
      EXPECT_FALSE(image);
      EXPECT_NE(error.find("binary DXF"), std::string::npos) << error;
      // The message has to begin with the path just as it was passed to Load.
      EXPECT_EQ(error.rfind(file.string(), 0), 0u) << error;
      continue;
    }
    ++ascii;
    // An ASSERT is needed here, since the lines below dereference the optional. It ends the test
    // at the first file that cannot be read, and the trace above names that file.
    ASSERT_TRUE(image) << error;
    EXPECT_FALSE(image->Objects().empty());
    // The comparison is made inside EXPECT_TRUE so that a difference prints this short message;
    // EXPECT_EQ would print both drawings in full.
    EXPECT_TRUE(WriteImageToString(*image) == original) << "written bytes differ from the file";
  }
  // Without these two counts a corpus lacking one of the two kinds would pass with that half of
  // the loop body never run.
  EXPECT_GT(ascii, 0);
  EXPECT_GT(binary, 0);
}

// A drawing may lack its HEADER section altogether. Reading must still succeed, and Version then
// gives an empty text instead of an error.
TEST(ImageSharedCorpus, EntitiesOnlyFileOpensWithoutHeaderOrVersion) {
  TALLYMERE_NEED_CORPUS(tallymere_test::SharedCorpus());
  fs::path file = tallymere_test::SharedCorpus().dir / "ezdxf_recover01_entities_only.dxf";
  ASSERT_TRUE(fs::exists(file)) << "the shared corpus lacks " << file;
  std::string error;
  std::optional<Image> image = Image::Load(file.string(), &error);
  ASSERT_TRUE(image) << error;
  EXPECT_FALSE(image->FindSection("HEADER"));
  EXPECT_TRUE(image->FindSection("ENTITIES"));
  EXPECT_TRUE(image->Version().empty());
  // An object's first is the index of the group that starts it, and that group's value is the
  // object's type.
  EXPECT_EQ(image->TrimmedValue(image->Objects()[0].first), "TEXT");
}

// A small drawing with two entities; the cases below damage it.
const std::string kDrawing =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\n30\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  5\n2A\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n"
    "  0\nTEXT\n  5\n2B\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n2.5\n  1\nabc\n"
    "  0\nENDSEC\n  0\nEOF\n";

// Pins down what the index holds for the undamaged drawing, which the damaged cases further down
// take for granted.
TEST(Image, IndexesSectionsObjectsHandlesAndHeader) {
  std::string error;
  std::optional<Image> image = Image::Parse(kDrawing, "small.dxf", &error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->Sections().size(), 2u);
  EXPECT_EQ(image->Sections()[1].name, "ENTITIES");
  ASSERT_EQ(image->Objects().size(), 2u);
  EXPECT_EQ(image->Type(image->Objects()[0]), "LINE");
  // The handle is kept as a number, so the text 2B is compared as hexadecimal 0x2B.
  EXPECT_EQ(image->Objects()[1].handle, 0x2Bu);
  EXPECT_EQ(image->Version(), "AC1015");
  // The result is the index of the group holding the value, not of the code 9 group naming the
  // variable. $HANDSEED is group 4 and its value 30 is group 5.
  std::optional<std::size_t> seed = image->FindHeaderValue("$HANDSEED");
  ASSERT_TRUE(seed);
  EXPECT_EQ(image->Value(*seed), "30");
  // Lines are counted from 1 and a group takes two, so the code line of group 5 is 2 * 5 + 1 = 11.
  EXPECT_EQ(image->CodeLine(*seed), 11u);
  EXPECT_TRUE(image->RightAlignedCodes());
  EXPECT_EQ(image->LineEnd(), "\n");
}

// Changes the first occurrence only, which matters where the text repeats: for "ENDSEC\n" it is
// the end of HEADER that changes, not the end of ENTITIES. The text is taken by value, so the
// shared drawing stays as it is.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  // A pattern that is not found would leave the drawing undamaged and the case would test
  // something else, so it is recorded as a failure. The text is then returned unchanged and the
  // test goes on.
  if (at == std::string::npos)
    ADD_FAILURE() << "case fixture lacks " << from;
  else
    text.replace(at, from.size(), to);
  return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text. When "\n" becomes "\r\n", resuming at the same
  // place would find the new "\n" again and never end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The C++ standard fixes the sequence mt19937 gives for a seed, so the same arguments make the
// same bytes on every run and platform. The cast keeps the low eight bits of each number.
std::string Random(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// Which line is named depends on the fault. A bad group code is reported at its code line (49 for
// the code 40 group), a bad handle or type at its value line (40 and 20), and a section without an
// end or a name at the code line of its SECTION group (15 for ENTITIES, 1 for HEADER). The empty
// and the binary file are refused as a whole, so their messages carry no line. The binary case
// gives its length, 22, because the marker ends in a zero byte that a plain C string would drop.
TEST(Image, RefusesBadInputNamingTheLine) {
  const struct {
    const char* name;
    std::string bytes;
    const char* message;  // "small.dxf, line N: ..." expected to start with this
  } cases[] = {
      {"truncated inside a section", kDrawing.substr(0, kDrawing.find("  0\nTEXT")),
       "small.dxf, line 15: section ENTITIES never ends"},
      {"odd number of lines", kDrawing.substr(0, kDrawing.find("0.0\n 20")),
       "small.dxf, line 25: the file ends after a group code"},
      {"code without value at end", "  0\nSECTION\n  2\n",
       "small.dxf, line 3: the file ends after a group code"},
      {"non-numeric group code", Replace(kDrawing, " 40\n2.5", " 4O\n2.5"),
       "small.dxf, line 49: group code \"4O\" is not a number"},
      {"group code out of range", Replace(kDrawing, " 40\n2.5", "5000\n2.5"),
       "small.dxf, line 49: group code 5000 is out of range"},
      {"section that never ends", Replace(kDrawing, "  0\nENDSEC\n  0\nSECTION", "  0\nSECTION"),
       "small.dxf, line 1: section HEADER never ends"},
      {"repeated handle", Replace(kDrawing, "  5\n2B", "  5\n2A"),
       "small.dxf, line 40: handle 2A repeats the handle of line 22"},
      {"handle not hexadecimal", Replace(kDrawing, "  5\n2B", "  5\nZZ"),
       "small.dxf, line 40: handle \"ZZ\" is not hexadecimal"},
      {"group outside a section",
       Replace(kDrawing, "  0\nSECTION\n  2\nENTITIES", "  0\nLINE\n  2\nENTITIES"),
       "small.dxf, line 15: expected the start of a section"},
      {"section without name", Replace(kDrawing, "  2\nHEADER", "  9\nHEADER"),
       "small.dxf, line 1: a section has no name"},
      {"object without type", Replace(kDrawing, "  0\nLINE", "  0\n"),
       "small.dxf, line 20: an object has no type"},
      {"object type too long", Replace(kDrawing, "  0\nLINE", "  0\n" + std::string(256, 'L')),
       "small.dxf, line 20: object type name is too long"},
      {"empty file", "", "small.dxf: the file is empty"},
      {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "rest",
       "small.dxf: this is a binary DXF file"},
      {"random bytes", Random(4096, 7), "small.dxf, line "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::optional<Image> image = Image::Parse(c.bytes, "small.dxf", &error);
    EXPECT_FALSE(image);
    // Only the start of the message is compared, so explanations may follow it. For the random
    // bytes no more than the file name and the word "line" is fixed.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

// A header's handle groups are values like any other: no object there is numbered.
TEST(Image, ObjectsInTheHeaderAreNotNumbered) {
  std::string error;
  // The two handles put into the header would both be refused among the entities: ZZ is not
  // hexadecimal, and 2A repeats the handle of the LINE that follows.
  std::optional<Image> image = Image::Parse(
      Replace(kDrawing, "  9\n$HANDSEED\n  5\n30\n", "  0\nODD\n  5\nZZ\n  0\nODD\n  5\n2A\n"),
      "small.dxf", &error);
  ASSERT_TRUE(image) << error;
  // Two ODD objects from the header come before LINE and TEXT. Objects in the header are indexed
  // like others; they just carry no handle.
  ASSERT_EQ(image->Objects().size(), 4u);
  EXPECT_EQ(image->Type(image->Objects()[0]), "ODD");
  EXPECT_FALSE(image->Objects()[0].hasHandle);
  EXPECT_FALSE(image->Objects()[1].hasHandle);
  EXPECT_EQ(image->Objects()[2].handle, 0x2Au);
}

// Each case spells the drawing in an unusual but accepted way. Nothing may be normalized on the
// way through: trailing blanks, a byte-order mark, the bytes after EOF and a missing last line end
// all have to come back from the writer.
TEST(Image, KeepsLineEndsPaddingCommentsAndTailAsRead) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CRLF", ReplaceAll(kDrawing, "\n", "\r\n")},
      {"mixed line ends and padded values", Replace(kDrawing, "  1\nabc\n", "  1\r\nabc  \n")},
      {"left-aligned codes and a comment", Replace(kDrawing, "  0\nSECTION\n  2\nENTITIES",
                                                   "999\nmade by hand\n0\nSECTION\n2\nENTITIES")},
      {"byte-order mark and text after EOF", "\xEF\xBB\xBF" + kDrawing + "\n\nanything"},
      {"no EOF after the last section",
       kDrawing.substr(0, kDrawing.size() - std::string("  0\nEOF\n").size())},
      {"last line without line end", kDrawing.substr(0, kDrawing.size() - 1)},
      {"header variables outside a section",
       Replace(kDrawing, "ENDSEC\n", "ENDSEC\n  9\n$EXTMIN\n 10\n0.0\n  0\nENDSEC\n")},
      // Big enough to be scanned in two halves: what follows EOF is no groups.
      {"megabytes of groups after EOF", kDrawing +
                                            [] {
                                              std::string tail;
                                              // One round adds 16 bytes, so the tail is 1.6
                                              // million bytes long. Its handles ZZ would be
                                              // refused as not hexadecimal if the reader took any
                                              // of these groups for objects.
                                              for (int i = 0; i < 100000; ++i)
                                                tail += "  0\nTEXT\n  5\nZZ\n";
                                              return tail;
                                            }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::optional<Image> image = Image::Parse(c.bytes, "small.dxf", &error);
    ASSERT_TRUE(image) << error;
    // The count stays at two in every case: comments, stray header variables and whatever follows
    // EOF add no objects.
    EXPECT_EQ(image->Objects().size(), 2u);
    EXPECT_EQ(WriteImageToString(*image), c.bytes);
  }
}

// The reader takes every value line the writer may write: any length, either line end,
// last in the file or not.
TEST(Image, ValueLinesOfAnyLengthReadWhole) {
  // The lengths lie just below, at and just above 65536, where a length kept in 16 bits would wrap
  // around, and one lies far beyond it.
  for (const std::size_t length : {65534u, 65535u, 65536u, 200000u}) {
    for (const char* end : {"\n", "\r\n"}) {
      const std::string value(length, 'v');
      SCOPED_TRACE(std::to_string(length) + (end[0] == '\r' ? " CRLF" : " LF"));
      // The long value is put in first and the line ends are changed afterwards. The value holds
      // no line end itself, so its length stays as chosen.
      const std::string bytes =
          ReplaceAll(Replace(kDrawing, "  1\nabc\n", "  1\n" + value + "\n"), "\n", end);
      std::string error;
      std::optional<Image> image = Image::Parse(bytes, "long.dxf", &error);
      ASSERT_TRUE(image) << error;
      std::size_t found = 0;
      // A value cut short or split over two groups would compare unequal, so a count of exactly
      // one shows that it was read as a whole.
      for (std::size_t i = 0; i < image->GroupCount(); ++i) found += image->Value(i) == value;
      EXPECT_EQ(found, 1u);
      EXPECT_EQ(WriteImageToString(*image), bytes);
      // The long value as the file's last line, without a line end after it.
      const std::string last =
          Replace(kDrawing, "  1\nabc\n  0\nENDSEC\n  0\nEOF\n", "  0\nENDSEC\n999\n") + value;
      image = Image::Parse(last, "long.dxf", &error);
      ASSERT_TRUE(image) << error;
      EXPECT_EQ(image->Value(image->GroupCount() - 1), value);
      EXPECT_EQ(WriteImageToString(*image), last);
    }
  }
}

// Code lines of any width, beside values of a few bytes, give the groups they spell.
TEST(Image, CodeLinesOfEveryWidthReadAsTheirGroups) {
  // The values run from empty to a few letters, so code lines and value lines of many short
  // lengths meet. The groups still form a complete section, as Parse would refuse them otherwise.
  const std::pair<int, std::string> groups[] = {
      {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"},   {5, "A"},      {8, ""},    {62, "7"},
      {10, "1"},      {1001, "AB"},    {1000, "ABC"}, {0, "ENDSEC"}, {0, "EOF"},
  };
  const struct {
    const char* format;
    const char* lineEnd;
  } spellings[] = {
      {"%d", "\n"},  {"%3d", "\n"},  {"%-3d", "\n"},  {"%4d", "\n"},    {"%03d", "\n"},
      {"%6d", "\n"}, {"%d", "\r\n"}, {"%3d", "\r\n"}, {"%-2d", "\r\n"},
  };
  // The same code takes quite different shapes: 8 is spelled "8", "  8", "8  ", "008" or "     8".
  // It must read as 8 each time, so leading zeros do not make it octal, and a code wider than its
  // column, such as 1001 under %3d, is printed in full.
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(std::string(spelling.format) +
                 (std::string(spelling.lineEnd) == "\n" ? " LF" : " CRLF"));
    std::string bytes;
    for (const auto& [code, value] : groups) {
      char text[16];
      std::snprintf(text, sizeof text, spelling.format, code);
      bytes += text + std::string(spelling.lineEnd) + value + spelling.lineEnd;
    }
    std::string error;
    std::optional<Image> image = Image::Parse(bytes, "small.dxf", &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->GroupCount(), std::size(groups));
    for (std::size_t i = 0; i < std::size(groups); ++i) {
      EXPECT_EQ(image->Code(i), groups[i].first) << "group " << i;
      EXPECT_EQ(image->Value(i), groups[i].second) << "group " << i;
    }
    // The codes were compared as numbers above; this shows that their padding is kept as well.
    EXPECT_EQ(WriteImageToString(*image), bytes);
  }
}

// A drawing spelled group by group, with where each group's bytes lie: long runs without
// a "0" group (a big header, a polyline of many vertices), many small objects and a
// long value, so that groups are found across and within the image's runs.
struct SpelledGroup {
  int code;
  std::string value;
  std::size_t begin;  // the code line
  std::size_t valueBegin;
  std::size_t end;  // after the value line's end
};

// The groups stand in file order without gaps: the first begins at byte 0, each later one begins
// where the one before it ends, and the last ends at the size of bytes.
struct SpelledDrawing {
  std::string bytes;
  std::vector<SpelledGroup> groups;
};

// The three counts shape the drawing: header variables and vertices make long runs without a code
// 0 group, texts make many short objects. Handles are distinct, since the polyline has 1F and the
// texts count up from 100 hexadecimal, so that the drawing is accepted until a test damages it.
SpelledDrawing Spell(const char* format, const char* lineEnd, int headerVariables, int vertices,
                     int texts) {
  SpelledDrawing d;
  auto add = [&](int code, const std::string& value) {
    char text[16];
    std::snprintf(text, sizeof text, format, code);
    // The positions are taken from the growing text while each group is appended, so the record
    // cannot drift from the bytes whatever format and line end are used.
    SpelledGroup g{code, value, d.bytes.size(), 0, 0};
    d.bytes += text + std::string(lineEnd);
    g.valueBegin = d.bytes.size();
    d.bytes += value + lineEnd;
    g.end = d.bytes.size();
    d.groups.push_back(g);
  };
  add(0, "SECTION");
  add(2, "HEADER");
  add(9, "$ACADVER");
  add(1, "AC1015");
  for (int v = 0; v < headerVariables; ++v) {
    add(9, "$V" + std::to_string(v));
    add(40, std::to_string(v) + ".5");
  }
  add(0, "ENDSEC");
  add(999, "between sections");
  add(0, "SECTION");
  add(2, "ENTITIES");
  add(0, "LWPOLYLINE");
  add(5, "1F");
  add(90, std::to_string(vertices));
  for (int v = 0; v < vertices; ++v) {
    add(10, std::to_string(v));
    add(20, std::to_string(-v));
  }
  for (int t = 0; t < texts; ++t) {
    add(0, "TEXT");
    // The handle comes directly after the TEXT group. The tests rely on that when they look for an
    // object's handle in the group following its first.
    add(5, FormatHandle(0x100 + t));
    add(8, "L" + std::to_string(t % 3));
    add(10, std::to_string(t));
    add(40, "2.5");
    // The text in the middle gets the 70000 byte value. With a single text that is text 0, since 1
    // / 2 is 0; with no texts there is no long value.
    add(1, t == texts / 2 ? std::string(70000, 'x') : "t" + std::to_string(t));
  }
  add(0, "ENDSEC");
  add(0, "EOF");
  return d;
}

// The bytes of d with group g's value respelled.
std::string WithValue(const SpelledDrawing& d, std::size_t g, const std::string& value) {
  const SpelledGroup& group = d.groups[g];
  return d.bytes.substr(0, group.valueBegin) + value +
         d.bytes.substr(group.valueBegin + group.value.size());
}

// Shared by the tests of group access, of bad handles and of Load, so a spelling added here runs
// in all three. Later tests build each of these drawings anew, and the big ones dominate their
// time.
const struct {
  const char* name;
  const char* format;
  const char* lineEnd;
  int headerVariables;
  int vertices;
  int texts;
} kSpellings[] = {
    {"three columns, LF", "%3d", "\n", 100, 90, 60},
    {"left-aligned, CRLF", "%d", "\r\n", 17, 16, 3},
    {"short runs only", "%3d", "\n", 0, 0, 1},
    {"one long run", "%-4d", "\r\n", 500, 0, 0},
    // Megabytes, so that the scan is split: among small objects, and where the middle
    // of the file falls in a long run without "0" groups.
    {"two halves among texts", "%3d", "\n", 20, 10, 40000},
    {"two halves, middle in a long polyline, CRLF", "%d", "\r\n", 20, 60000, 20000},
    // Eight parts, of which the second and the third would begin in the polyline.
    {"eight parts, some in a long polyline", "%3d", "\n", 20, 150000, 100000},
};

TEST(Image, GroupsReadInAnyOrderAreTheGroupsOfTheFile) {
  for (const auto& spelling : kSpellings) {
    SCOPED_TRACE(spelling.name);
    const SpelledDrawing d = Spell(spelling.format, spelling.lineEnd, spelling.headerVariables,
                                   spelling.vertices, spelling.texts);
    std::string error;
    std::optional<Image> image = Image::Parse(d.bytes, "long.dxf", &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->GroupCount(), d.groups.size());
    EXPECT_EQ(WriteImageToString(*image), d.bytes);

    // The groups are asked for in four orders on the same image, because a lookup that keeps a
    // position from the one before could be right going forward and wrong after a jump.
    const std::size_t n = d.groups.size();
    std::vector<std::size_t> forward(n);
    for (std::size_t i = 0; i < n; ++i) forward[i] = i;
    std::vector<std::size_t> backward(forward.rbegin(), forward.rend());
    std::vector<std::size_t> shuffled = forward;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    std::vector<std::size_t> alternating;  // the two ends in turn
    // Even steps count up from the front and odd ones down from the back. For n = 5 the order is
    // 0, 4, 1, 3, 2, so each group is visited once and the early jumps span nearly the whole file.
    for (std::size_t i = 0; i < n; ++i) alternating.push_back(i % 2 == 0 ? i / 2 : n - 1 - i / 2);
    const std::pair<const char*, std::vector<std::size_t>> orders[] = {
        {"forward", forward},
        {"backward", backward},
        {"shuffled", shuffled},
        {"alternating", alternating}};
    for (const auto& [orderName, order] : orders) {
      SCOPED_TRACE(orderName);
      std::size_t wrong = 0;
      for (std::size_t i : order) {
        const SpelledGroup& g = d.groups[i];
        const bool right = image->Code(i) == g.code && image->Value(i) == g.value &&
                           image->GroupBegin(i) == g.begin && image->GroupEnd(i) == g.end;
        // All wrong groups are counted but only the first three are reported, since one slip in a
        // big drawing could otherwise print hundreds of thousands of failures.
        if (!right && ++wrong <= 3) ADD_FAILURE() << "group " << i << " (code " << g.code << ")";
      }
      EXPECT_EQ(wrong, 0u);
    }
    // The index one past the last group is valid for GroupBegin and gives the end of the groups,
    // here the end of the file, because nothing follows EOF.
    EXPECT_EQ(image->GroupBegin(n), d.bytes.size());

    // Every "0" group inside a section other than its end starts an object.
    std::vector<std::size_t> firsts;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& v = d.groups[i].value;
      // The values excluded here are the ones that structure the file. The spelled header has no
      // other code 0 groups, so what remains is the polyline and the texts.
      if (d.groups[i].code == 0 && v != "SECTION" && v != "ENDSEC" && v != "EOF")
        firsts.push_back(i);
    }
    ASSERT_EQ(image->Objects().size(), firsts.size());
    for (std::size_t k = 0; k < firsts.size(); ++k) {
      const Object& object = image->Objects()[k];
      EXPECT_EQ(object.first, firsts[k]);
      EXPECT_EQ(image->Type(object), d.groups[firsts[k]].value);
      EXPECT_TRUE(object.hasHandle);
      EXPECT_EQ(object.handle, ParseHandle(d.groups[firsts[k] + 1].value));
    }
    if (spelling.headerVariables > 0) {
      const std::string last = "$V" + std::to_string(spelling.headerVariables - 1);
      std::optional<std::size_t> value = image->FindHeaderValue(last);
      ASSERT_TRUE(value);
      // The variable with the highest number lies at the end of the header's long run. The group
      // before the returned one must be the code 9 group with its name.
      EXPECT_EQ(d.groups[*value - 1].value, last);
    }
  }
}

// Handles are read from objects far into the file: the refusal names the handle's line.
TEST(Image, BadHandlesDeepInTheFileAreRefusedAtTheirLines) {
  for (const auto& spelling : kSpellings) {
    // A repeated handle takes two texts, so the spellings with one text or none are left out.
    if (spelling.texts < 2) continue;
    SCOPED_TRACE(spelling.name);
    const SpelledDrawing d = Spell(spelling.format, spelling.lineEnd, spelling.headerVariables,
                                   spelling.vertices, spelling.texts);
    std::vector<std::size_t> handles;  // the texts' handle groups
    for (std::size_t i = 1; i < d.groups.size(); ++i) {
      // Testing the group before as well keeps the polyline's handle out. The loop starts at 1 so
      // that there is a group before.
      if (d.groups[i].code == 5 && d.groups[i - 1].value == "TEXT") handles.push_back(i);
    }
    const std::size_t first = handles.front();
    const std::size_t last = handles.back();
    auto line = [](std::size_t group) { return std::to_string(2 * group + 2); };
    const struct {
      const char* name;
      std::string bytes;
      std::string message;
    } cases[] = {
        {"not hexadecimal", WithValue(d, last, "G1"),
         "long.dxf, line " + line(last) + ": handle \"G1\" is not hexadecimal"},
        {"repeated", WithValue(d, last, d.groups[first].value),
         "long.dxf, line " + line(last) + ": handle " + d.groups[first].value +
             " repeats the handle of line " + line(first)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::string error;
      EXPECT_FALSE(Image::Parse(c.bytes, "long.dxf", &error));
      // The whole message is compared here, so any text added after it would fail the test.
      EXPECT_EQ(error, c.message);
    }
  }
}

// A file of the test's own, removed when it goes.
struct ScratchFile {
  ScratchFile(const std::string& name, const std::string& bytes)
      : path(fs::temp_directory_path() /
             ("tallymere-image-" + std::to_string(::getpid()) + "-" + name)) {
    tallymere_test::WriteFile(path, bytes);
  }
  ~ScratchFile() { fs::remove(path); }
  fs::path path;
};

// The two ways Load takes a file: as its own pages under a lease, and read into memory
// (a big file scanned while it is read), as when another program has the file open for
// writing and no lease can be had.
constexpr struct {
  const char* name;
  bool openForWriting;
} kLoadWays[] = {{"mapped", false}, {"read", true}};

// The writing descriptor has to stay open until Load has returned, since it is what stands in the
// way of the lease. Nothing is written through it, so the file's bytes are the same both ways.
std::optional<Image> LoadAs(const fs::path& path, bool openForWriting, std::string* error) {
  const int writer = openForWriting ? ::open(path.c_str(), O_WRONLY) : -1;
  std::optional<Image> image = Image::Load(path.string(), error);
  if (writer >= 0) ::close(writer);
  return image;
}

// bytes with the code line that starts at begin respelled.
std::string WithCode(const std::string& bytes, std::size_t begin, const std::string& code) {
  return bytes.substr(0, begin) + code + bytes.substr(bytes.find_first_of("\r\n", begin));
}

// A big file is scanned in two halves; whatever was found in the second, the refusal is
// the one the first line at fault gives.
TEST(Image, RefusalsOfBigFilesNameTheirFirstLineAtFault) {
  const struct {
    const char* name;
    const char* format;
    const char* lineEnd;
    int vertices;
    int texts;
  } drawings[] = {
      {"texts, LF", "%3d", "\n", 0, 60000},
      {"texts, CRLF", "%d", "\r\n", 0, 60000},
      {"middle in a polyline, LF", "%3d", "\n", 100000, 10},
      {"middle in a polyline, CRLF", "%-3d", "\r\n", 100000, 10},
  };
  for (const auto& drawing : drawings) {
    SCOPED_TRACE(drawing.name);
    const SpelledDrawing d =
        Spell(drawing.format, drawing.lineEnd, 0, drawing.vertices, drawing.texts);
    const std::size_t n = d.groups.size();
    // The first group past the middle of the bytes, a quarter in and three quarters in.
    auto groupAt = [&](double share) {
      // There is no check for the end of the list. The loop stops because the EOF group begins
      // only a few bytes before the end of the file, far past the largest share used, 0.75.
      std::size_t g = 0;
      while (d.groups[g].begin < share * static_cast<double>(d.bytes.size())) ++g;
      return g;
    };
    const std::size_t middle = groupAt(0.5);
    const std::size_t early = groupAt(0.25);
    const std::size_t late = groupAt(0.75);
    // These faults lie on code lines, hence 2 * group + 1, unlike the handles further up, which
    // are reported at their value lines.
    auto line = [](std::size_t group) { return std::to_string(2 * group + 1); };
    const std::string notANumber = " is not a number";
    const struct {
      const char* name;
      std::string bytes;
      std::string message;
    } cases[] = {
        {"bad code in the second half", WithCode(d.bytes, d.groups[late].begin, "4O"),
         "big.dxf, line " + line(late) + ": group code \"4O\"" + notANumber},
        {"bad codes in both halves",
         WithCode(WithCode(d.bytes, d.groups[late].begin, "4O"), d.groups[early].begin, "4P"),
         "big.dxf, line " + line(early) + ": group code \"4P\"" + notANumber},
        // A value "0" before a line that reads as a type: a start of an object to a
        // scan begun there, and the rest of the file reads well from it.
        {"value that looks like the start of an object",
         WithValue(d, middle, "0" + std::string(drawing.lineEnd) + "TEXT"),
         "big.dxf, line " + line(middle + 1) + ": group code \"TEXT\"" + notANumber},
        {"code out of range after the middle",
         WithCode(d.bytes, d.groups[middle + 2].begin, "5000"),
         "big.dxf, line " + line(middle + 2) + ": group code 5000 is out of range"},
        {"last value missing", d.bytes.substr(0, d.groups[n - 1].valueBegin),
         "big.dxf, line " + line(n - 1) + ": the file ends after a group code"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::string error;
      EXPECT_FALSE(Image::Parse(c.bytes, "big.dxf", &error));
      EXPECT_EQ(error.substr(0, c.message.size()), c.message);
      const ScratchFile file("big.dxf", c.bytes);
      // Load names the file by the path it was given, so the name at the head of the expected
      // message is exchanged for the scratch file's path.
      const std::string message = file.path.string() + c.message.substr(std::strlen("big.dxf"));
      for (const auto& way : kLoadWays) {
        SCOPED_TRACE(way.name);
        EXPECT_FALSE(LoadAs(file.path, way.openForWriting, &error));
        EXPECT_EQ(error.substr(0, message.size()), message);
      }
    }
  }
}

// What is wrong with a big file as a whole is found whether its lines were scanned first
// (as Load does, while it reads) or not.
TEST(Image, BigFilesRefusedWholeAreRefusedAlikeByLoad) {
  const SpelledDrawing d = Spell("%3d", "\n", 0, 0, 40000);
  std::string crOnly = d.bytes;
  std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
  const struct {
    const char* name;
    std::string bytes;
    const char* message;  // after the file's name
  } cases[] = {
      {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + d.bytes,
       ": this is a binary DXF file"},
      {"carriage returns alone", crOnly, ": the lines of the file end in carriage returns alone"},
      {"one long line", std::string(std::size_t{3} << 20, 'x'),
       ", line 1: the file ends after a group code"},
      {"byte-order mark, then a bad code",
       "\xEF\xBB\xBF" + WithCode(d.bytes, d.groups[8].begin, "8X"),
       ", line 17: group code \"8X\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Image::Parse(c.bytes, "big.dxf", &error));
    EXPECT_EQ(error.rfind(std::string("big.dxf") + c.message, 0), 0u) << error;
    const ScratchFile file("whole.dxf", c.bytes);
    for (const auto& way : kLoadWays) {
      SCOPED_TRACE(way.name);
      EXPECT_FALSE(LoadAs(file.path, way.openForWriting, &error));
      EXPECT_EQ(error.rfind(file.path.string() + c.message, 0), 0u) << error;
    }
  }
}

// The image of a file Load reads is the one Parse makes of its bytes, group by group.
TEST(Image, LoadedFilesAreTheImagesOfTheirBytes) {
  std::string tail;
  // These groups come to 960000 bytes and their handles are not hexadecimal, so the image can only
  // be made if reading stops at EOF.
  for (int i = 0; i < 60000; ++i) tail += "  0\nTEXT\n  5\nZZ\n";
  for (const auto& spelling : kSpellings) {
    const SpelledDrawing d = Spell(spelling.format, spelling.lineEnd, spelling.headerVariables,
                                   spelling.vertices, spelling.texts);
    const std::pair<const char*, std::string> variants[] = {
        {"as spelled", d.bytes},
        {"after a byte-order mark", "\xEF\xBB\xBF" + d.bytes},
        {"with groups after EOF", d.bytes + tail},
    };
    for (const auto& [variant, bytes] : variants)
      for (const auto& way : kLoadWays) {
        SCOPED_TRACE(std::string(spelling.name) + ", " + variant + ", " + way.name);
        const ScratchFile file("load.dxf", bytes);
        std::string error;
        std::optional<Image> loaded = LoadAs(file.path, way.openForWriting, &error);
        ASSERT_TRUE(loaded) << error;
        std::optional<Image> parsed = Image::Parse(bytes, "load.dxf", &error);
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(loaded->Bytes(), bytes);
        ASSERT_EQ(loaded->GroupCount(), parsed->GroupCount());
        std::size_t wrong = 0;
        // The loop runs one past the last group on purpose. At that index only GroupBegin is
        // compared, as there is no code, value or end to ask for.
        for (std::size_t i = 0; i <= loaded->GroupCount(); ++i) {
          const bool right =
              loaded->GroupBegin(i) == parsed->GroupBegin(i) &&
              (i == loaded->GroupCount() ||
               (loaded->Code(i) == parsed->Code(i) && loaded->Value(i) == parsed->Value(i) &&
                loaded->GroupEnd(i) == parsed->GroupEnd(i)));
          if (!right && ++wrong <= 3) ADD_FAILURE() << "group " << i;
        }
        EXPECT_EQ(wrong, 0u);
        ASSERT_EQ(loaded->Objects().size(), parsed->Objects().size());
        for (std::size_t k = 0; k < loaded->Objects().size(); ++k) {
          const Object& a = loaded->Objects()[k];
          const Object& b = parsed->Objects()[k];
          if (a.first != b.first || a.end != b.end || a.handle != b.handle ||
              a.hasHandle != b.hasHandle || loaded->Type(a) != parsed->Type(b) ||
              a.section != b.section) {
            ADD_FAILURE() << "object " << k;
            // One object out of step usually puts those after it out of step too, so the first
            // difference is enough.
            break;
          }
        }
        ASSERT_EQ(loaded->Sections().size(), parsed->Sections().size());
        for (std::size_t k = 0; k < loaded->Sections().size(); ++k) {
          EXPECT_EQ(loaded->Sections()[k].name, parsed->Sections()[k].name);
          EXPECT_EQ(loaded->Sections()[k].first, parsed->Sections()[k].first);
          EXPECT_EQ(loaded->Sections()[k].end, parsed->Sections()[k].end);
        }
        EXPECT_EQ(loaded->Prefix(), parsed->Prefix());
        EXPECT_EQ(loaded->Tail(), parsed->Tail());
        EXPECT_EQ(loaded->LineEnd(), parsed->LineEnd());
        EXPECT_EQ(loaded->RightAlignedCodes(), parsed->RightAlignedCodes());
        EXPECT_EQ(loaded->Version(), parsed->Version());
        EXPECT_EQ(WriteImageToString(*loaded), bytes);
      }
  }
}

}  // namespace
}  // namespace cad::dxf
