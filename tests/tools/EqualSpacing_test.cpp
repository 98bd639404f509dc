// Equal spacing of lines, texts, rebar dots and block references, typed into the palette
// of the loaded module and run as its host commands.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/ToolFixture.h"

namespace {

const std::string kAll = Window(-20, -20, 60, 130);

void ExpectPoint(const AcGePoint3d& actual, const AcGePoint3d& expected,
                 const std::string& transcript) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << transcript;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << transcript;
  EXPECT_NEAR(actual.z, expected.z, 1e-9) << transcript;
}

class EqualSpacingTest : public ToolFixture {
 protected:
  // A new drawing with the arrangement mode.
  void Begin(int arrange) {
    m_documents.NewDrawing();
    Configure({IDC_OUT_NEW, arrange, 2});
  }
  AcDbObjectId LockedIf(bool locked, AcDbObjectId id) {
    if (locked) PutOnLockedLayer(id);
    return id;
  }
};

TEST_F(EqualSpacingTest, LinesMoveTheirMidpointsOntoTheSegmentFromFirstToLast) {
  struct Line {
    AcGePoint3d start;
    AcGePoint3d end;
    bool locked;
    AcGePoint3d startAfter;
    AcGePoint3d endAfter;
  };
  struct Case {
    const char* name;
    const wchar_t* entry;
    int arrange;
    std::vector<Line> lines;
    std::string input;
  } cases[] = {
      // Midpoints at x = 10, 0, 1 in drawing order; by X the one at 1 goes to 5.
      {"the middle line to the middle",
       L"spl",
       IDC_ARR_X,
       {{{10, 0, 0}, {10, 4, 0}, false, {10, 0, 0}, {10, 4, 0}},
        {{0, 0, 0}, {0, 4, 0}, false, {0, 0, 0}, {0, 4, 0}},
        {{1, 0, 0}, {1, 4, 0}, false, {5, 0, 0}, {5, 4, 0}}},
       kAll},
      // By Y: (0,10), (30,6), (2,0), the middle to (1,5); auto, a new drawing's mode, would
      // order these by X.
      {"the command with the drawing's own order",
       L"qix_Split",
       IDC_ARR_Y,
       {{{-1, 10, 0}, {1, 10, 0}, false, {-1, 10, 0}, {1, 10, 0}},
        {{29, 6, 0}, {31, 6, 0}, false, {0, 5, 0}, {2, 5, 0}},
        {{1, 0, 0}, {3, 0, 0}, false, {1, 0, 0}, {3, 0, 0}}},
       kAll},
      // By Y from the top, first and last at x 0: the middle line comes to x 0 and y 5.
      {"equal x of the ends: every line to that x",
       L"spl",
       IDC_ARR_Y,
       {{{-1, 0, 0}, {1, 0, 0}, false, {-1, 0, 0}, {1, 0, 0}},
        {{6, 6, 0}, {8, 6, 0}, false, {-1, 5, 0}, {1, 5, 0}},
        {{-1, 10, 0}, {1, 10, 0}, false, {-1, 10, 0}, {1, 10, 0}}},
       kAll},
      // Targets x = 0, 3, 6, 9: the locked line stays at 1, the slanted one moves by +4
      // keeping its direction and its z values.
      {"a locked line stays, the others still move",
       L"spl",
       IDC_ARR_X,
       {{{0, 0, 0}, {0, 4, 0}, false, {0, 0, 0}, {0, 4, 0}},
        {{1, 0, 0}, {1, 4, 0}, true, {1, 0, 0}, {1, 4, 0}},
        {{1, 0, 2}, {3, 4, 5}, false, {5, 0, 2}, {7, 4, 5}},
        {{9, 0, 0}, {9, 4, 0}, false, {9, 0, 0}, {9, 4, 0}}},
       kAll},
      {"one line: nothing moves",
       L"spl",
       IDC_ARR_X,
       {{{3, 0, 0}, {3, 4, 0}, false, {3, 0, 0}, {3, 4, 0}}},
       kAll},
      {"a cancelled selection",
       L"qix_Split",
       IDC_ARR_X,
       {{{0, 0, 0}, {0, 4, 0}, false, {0, 0, 0}, {0, 4, 0}},
        {{1, 0, 0}, {1, 4, 0}, false, {1, 0, 0}, {1, 4, 0}},
        {{9, 0, 0}, {9, 4, 0}, false, {9, 0, 0}, {9, 4, 0}}},
       "*cancel*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(c.arrange);
    std::vector<AcDbObjectId> ids;
    for (const Line& line : c.lines)
      ids.push_back(LockedIf(line.locked, AddLine(line.start, line.end)));
    const std::string transcript = Start(c.entry, c.input);
    for (std::size_t k = 0; k < ids.size(); ++k) {
      SCOPED_TRACE(k);
      const auto [start, end] = LineEnds(ids[k]);
      ExpectPoint(start, c.lines[k].startAfter, transcript);
      ExpectPoint(end, c.lines[k].endAfter, transcript);
    }
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用等间距排列直线命令。请选择一组直线：")), 1)
        << transcript;
  }
}

TEST_F(EqualSpacingTest, TextsMoveVerticallyByTheEqualOrTheGivenSpacing) {
  struct Case {
    const char* name;
    const wchar_t* entry;
    int arrange;
    std::vector<double> ys;  // drawing order, x = 3 * k
    std::string answer;
    std::vector<double> after;
  } cases[] = {
      {"Enter: equal spacing", L"splt", IDC_ARR_Y, {90, 100, 40, 85}, "\n", {80, 100, 40, 60}},
      {"spacing 7 downwards from the first",
       L"splt",
       IDC_ARR_Y,
       {90, 100, 40, 85},
       "7\n",
       {93, 100, 79, 86}},
      {"cancel: equal spacing",
       L"splt",
       IDC_ARR_Y,
       {90, 100, 40, 85},
       "*cancel*\n",
       {80, 100, 40, 60}},
      // By X from (0,90) to (9,85); auto, a new drawing's mode, would order these by Y.
      {"the command with the drawing's own order",
       L"qix_SplitText",
       IDC_ARR_X,
       {90, 100, 40, 85},
       "\n",
       {90, 90 - 5.0 / 3.0, 90 - 10.0 / 3.0, 85}},
      {"two texts, spacing 5", L"splt", IDC_ARR_Y, {20, 50}, "5\n", {45, 50}},
      {"a negative spacing stacks upwards", L"splt", IDC_ARR_Y, {20, 50}, "-5\n", {55, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(c.arrange);
    std::vector<AcDbObjectId> ids;
    for (std::size_t k = 0; k < c.ys.size(); ++k) ids.push_back(AddText(3.0 * k, c.ys[k], L"t"));
    const std::string transcript = Start(c.entry, kAll + c.answer);
    for (std::size_t k = 0; k < ids.size(); ++k) {
      SCOPED_TRACE(k);
      ExpectPoint(TextPoint(ids[k]), AcGePoint3d(3.0 * k, c.after[k], 0), transcript);
    }
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n已启用等间距排列文本命令。请选择一组文本：")), 1)
        << transcript;
    EXPECT_EQ(CountOf(transcript, Utf8(u8"\n请输入间距<等间距>：")), 1) << transcript;
  }
}

// A right-justified text stands by its alignment point, which takes the target y; a
// locked text stays and the spacing of the others does not change.
TEST_F(EqualSpacingTest, TextsMoveByTheirReferencePoints) {
  Configure({IDC_OUT_NEW, IDC_ARR_Y, 2});
  const AcDbObjectId top = AddText(0, 30, L"t");
  const AcDbObjectId right = AddJustifiedText(AcDb::kTextRight, AcDb::kTextBase,
                                              AcGePoint3d(0, 0, 0), AcGePoint3d(10, 27, 0));
  const AcDbObjectId locked = AddText(0, 12, L"t");
  PutOnLockedLayer(locked);
  const AcDbObjectId bottom = AddText(0, 0, L"t");
  const std::string transcript = Keyword(L"splt", kAll + "\n");
  ExpectPoint(TextPoint(top), AcGePoint3d(0, 30, 0), transcript);
  ExpectPoint(TextPoint(right, true), AcGePoint3d(10, 20, 0), transcript);
  ExpectPoint(TextPoint(locked), AcGePoint3d(0, 12, 0), transcript);
  ExpectPoint(TextPoint(bottom), AcGePoint3d(0, 0, 0), transcript);
}

TEST_F(EqualSpacingTest, OneTextIsNotAskedForASpacing) {
  for (const wchar_t* entry : {L"splt", L"qix_SplitText"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(entry)));
    m_documents.NewDrawing();
    const AcDbObjectId only = AddText(0, 5, L"t");
    const std::string transcript = Start(entry, kAll + "7\n");
    ExpectPoint(TextPoint(only), AcGePoint3d(0, 5, 0), transcript);
    EXPECT_EQ(CountOf(transcript, Utf8(u8"请输入间距")), 0) << transcript;
  }
}

// Dots by their centres, blocks by their insertion points. A locked member of the group
// stays where it is and the others still move; a closed polyline that is no dot is not
// taken. A dot keeps its radius and width.
TEST_F(EqualSpacingTest, DotsAndBlocksMoveOntoTheSegmentFromFirstToLast) {
  struct Member {
    AcGePoint3d point;
    bool locked;
    AcGePoint3d after;
  };
  struct Case {
    const char* name;
    bool dots;
    int arrange;
    std::vector<Member> members;  // drawing order
    std::string input;
  } cases[] = {
      // By X: (0,0), (1,1), (7,3), (8,8), (12,4); targets 3 apart in x, 1 in y.
      {"dots by X",
       true,
       IDC_ARR_X,
       {{{8, 8, 0}, false, {9, 3, 0}},
        {{12, 4, 0}, false, {12, 4, 0}},
        {{1, 1, 0}, true, {1, 1, 0}},
        {{0, 0, 0}, false, {0, 0, 0}},
        {{7, 3, 0}, false, {6, 2, 0}}},
       kAll},
      {"dots with equal x of the ends",
       true,
       IDC_ARR_Y,
       {{{3, 0, 0}, false, {3, 0, 0}},
        {{8, 4, 0}, false, {3, 5, 0}},
        {{3, 10, 0}, false, {3, 10, 0}}},
       kAll},
      {"one dot", true, IDC_ARR_X, {{{8, 4, 0}, false, {8, 4, 0}}}, kAll},
      {"blocks by X, z kept",
       false,
       IDC_ARR_X,
       {{{0, 0, 0}, false, {0, 0, 0}},
        {{1, 7, 3}, false, {4, 0, 3}},
        {{10, 0, 0}, false, {8, 0, 0}},
        {{12, 0, 0}, false, {12, 0, 0}}},
       kAll},
      {"blocks with equal y of the ends, one locked",
       false,
       IDC_ARR_X,
       {{{0, 5, 0}, false, {0, 5, 0}},
        {{1, 7, 0}, true, {1, 7, 0}},
        {{2, -9, 0}, false, {4, 5, 0}},
        {{6, 5, 0}, false, {6, 5, 0}}},
       kAll},
      {"one block", false, IDC_ARR_X, {{{1, 7, 0}, false, {1, 7, 0}}}, kAll},
      {"a cancelled block selection",
       false,
       IDC_ARR_X,
       {{{0, 0, 0}, false, {0, 0, 0}},
        {{1, 7, 0}, false, {1, 7, 0}},
        {{10, 0, 0}, false, {10, 0, 0}}},
       "*cancel*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(c.arrange);
    std::vector<AcDbObjectId> ids;
    for (const Member& m : c.members) {
      ids.push_back(LockedIf(m.locked, c.dots ? AddDot(AcGePoint2d(m.point.x, m.point.y), 0.5, 0.25)
                                              : AddBlockReference(m.point)));
    }
    const AcDbObjectId square = AddPolyline({{40, 0}, {42, 0}, {42, 2}, {40, 2}}, {}, true);
    const std::string transcript = Keyword(c.dots ? L"spld" : L"splb", c.input);
    for (std::size_t k = 0; k < ids.size(); ++k) {
      SCOPED_TRACE(k);
      if (!c.dots) {
        ExpectPoint(BlockPosition(ids[k]), c.members[k].after, transcript);
        continue;
      }
      const std::vector<Vertex> v = Vertices(ids[k]);
      ASSERT_EQ(v.size(), 2u);
      const AcGePoint2d centre((v[0].point.x + v[1].point.x) / 2,
                               (v[0].point.y + v[1].point.y) / 2);
      ExpectPoint(AcGePoint3d(centre.x, centre.y, 0), c.members[k].after, transcript);
      EXPECT_NEAR(v[0].point.distanceTo(v[1].point), 1.0, 1e-9);
      EXPECT_DOUBLE_EQ(v[0].width, 0.25);
    }
    EXPECT_EQ(Vertices(square)[0].point, AcGePoint2d(40, 0));
    EXPECT_EQ(CountOf(transcript, Utf8(c.dots ? u8"\n已启用等间距排列小圆点命令。请选择一组小圆点："
                                              : u8"\n已启用等间距排列块命令。请选择一组块：")),
              1)
        << transcript;
  }
}

}  // namespace
