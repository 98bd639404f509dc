// Ordering of selections by the arrangement mode of the current drawing.
#include "drawing/Ordering.h"

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/DocData.h"
#include "tests/support/DrawingFixture.h"

namespace {

using enum ArrangeMode;

// The positions as text; `axes` picks the coordinates shown ("xy", "x" or "y"), so that a
// case can leave the order of members with equal keys open.
template <class Wrapper>
std::string Positions(const std::vector<Wrapper>& seq, const std::string& axes = "xy") {
  // The stream prints six significant digits, so 1 + 1e-12 shows as 1. Cases that differ by such a
  // hair are told apart by their other coordinate.
  std::ostringstream out;
  for (const Wrapper& w : seq) {
    out << "(";
    if (axes.find('x') != std::string::npos) out << w.m_position.x;
    if (axes == "xy") out << ",";
    if (axes.find('y') != std::string::npos) out << w.m_position.y;
    out << ")";
  }
  return out.str();
}

// Each text is named after its place in points, t0, t1 and so on, so a test can tell where a
// member came from after it has moved.
CDTextArray Texts(const std::vector<AcGePoint2d>& points) {
  CDTextArray texts;
  for (std::size_t i = 0; i < points.size(); ++i) {
    CDText text;
    text.m_position = AcGePoint3d(points[i].x, points[i].y, 0);
    text.m_text = "t" + std::to_string(i);
    texts.push_back(text);
  }
  return texts;
}

using OrderingTest = DrawingFixture;

// By X runs from left to right, by Y from top to bottom. Auto goes by X only when the points
// spread wider than tall: {0,0}, {10,1}, {0,2} spread 10 by 2 and go by X, while a single point (0
// by 0) and the 10 by 10 block are ties and go by Y.
TEST_F(OrderingTest, ModesOrderAndTellTheAxis) {
  struct Case {
    const char* name;
    ArrangeMode mode;
    std::vector<AcGePoint2d> points;
    std::vector<AcGePoint2d> ordered;
    bool byX;
    // Names the axes whose values the case fixes. The square block has two members at each height,
    // so only y is compared, as "(10)(10)(0)(0)", and members of equal height may come in either
    // order.
    const char* compared;
  } cases[] = {
      {"one, by X", kByX, {{3, 4}}, {{3, 4}}, true, "xy"},
      {"one, by Y", kByY, {{3, 4}}, {{3, 4}}, false, "xy"},
      {"one, auto", kAuto, {{3, 4}}, {{3, 4}}, false, "xy"},
      {"by X", kByX, {{5, 0}, {-2, 9}, {3, -7}}, {{-2, 9}, {3, -7}, {5, 0}}, true, "xy"},
      {"by Y", kByY, {{5, 0}, {-2, 9}, {3, -7}}, {{-2, 9}, {5, 0}, {3, -7}}, false, "xy"},
      {"by X, a column", kByX, {{0, 1}, {0, 3}, {0, 2}}, {{0, 1}, {0, 3}, {0, 2}}, true, "x"},
      {"by Y, a row", kByY, {{3, 0}, {1, 0}, {2, 0}}, {{3, 0}, {1, 0}, {2, 0}}, false, "y"},
      {"auto, a row", kAuto, {{20, 5}, {0, 5}, {10, 5}}, {{0, 5}, {10, 5}, {20, 5}}, true, "xy"},
      {"auto, a column",
       kAuto,
       {{5, 0}, {5, 20}, {5, 10}},
       {{5, 20}, {5, 10}, {5, 0}},
       false,
       "xy"},
      {"auto, a square block",
       kAuto,
       {{0, 0}, {10, 10}, {0, 10}, {10, 0}},
       {{0, 10}, {10, 10}, {0, 0}, {10, 0}},
       false,
       "y"},
      {"auto, wider than tall",
       kAuto,
       {{0, 0}, {10, 1}, {0, 2}},
       {{0, 0}, {0, 2}, {10, 1}},
       true,
       "x"},
      {"auto, taller than wide",
       kAuto,
       {{0, 0}, {1, 10}, {2, 5}},
       {{1, 10}, {2, 5}, {0, 0}},
       false,
       "xy"},
      {"auto, negative coordinates",
       kAuto,
       {{-1, -5}, {-30, -6}, {-10, -4}},
       {{-30, -6}, {-10, -4}, {-1, -5}},
       true,
       "xy"},
      {"auto, by a hair wider",
       kAuto,
       {{0, 0}, {1 + 1e-12, 1}},
       {{0, 0}, {1 + 1e-12, 1}},
       true,
       "xy"},
      {"auto, by a hair taller",
       kAuto,
       {{0, 0}, {1, 1 + 1e-12}},
       {{1, 1 + 1e-12}, {0, 0}},
       false,
       "xy"},
      {"by X, no tolerance", kByX, {{1 + 1e-12, 0}, {1, 5}}, {{1, 5}, {1 + 1e-12, 0}}, true, "xy"},
      {"by Y, no tolerance", kByY, {{0, 1}, {5, 1 + 1e-12}}, {{5, 1 + 1e-12}, {0, 1}}, false, "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentDocData().SetArrangeMode(c.mode);
    CDTextArray seq = Texts(c.points);
    // The names given here follow the ordered list and so differ from those in seq, which is why
    // positions are compared and not texts.
    const CDTextArray expected = Texts(c.ordered);
    EXPECT_EQ(OrderTexts(seq), c.byX);
    EXPECT_EQ(Positions(seq, c.compared), Positions(expected, c.compared));
  }
}

// False is expected even for kByX, which gives true as soon as there is one member.
TEST_F(OrderingTest, EmptySequenceIsLeftAloneAndGivesFalse) {
  for (ArrangeMode mode : {kByX, kByY, kAuto}) {
    CurrentDocData().SetArrangeMode(mode);
    CDTextArray texts;
    CLineArray lines;
    CDotArray dots;
    CBlockArray blocks;
    EXPECT_FALSE(OrderTexts(texts)) << static_cast<int>(mode);
    EXPECT_FALSE(OrderLines(lines)) << static_cast<int>(mode);
    EXPECT_FALSE(OrderDots(dots)) << static_cast<int>(mode);
    EXPECT_FALSE(OrderBlocks(blocks)) << static_cast<int>(mode);
    EXPECT_TRUE(texts.empty() && lines.empty() && dots.empty() && blocks.empty());
  }
}

// Each member moves whole: its id and its own fields go with its position.
TEST_F(OrderingTest, MembersMoveWithAllTheirFields) {
  CurrentDocData().SetArrangeMode(kAuto);
  // The three entities share one position in the drawing. The differing x values are set only in
  // the members below, so the order can come from nothing but m_position.
  const AcDbObjectId ids[] = {AddText(AcGePoint3d(0, 0, 0), L"a"),
                              AddText(AcGePoint3d(0, 0, 0), L"b"),
                              AddText(AcGePoint3d(0, 0, 0), L"c")};
  const double xs[] = {30, 10, 20};

  CDTextArray texts;
  CLineArray lines;
  CDotArray dots;
  CBlockArray blocks;
  for (int i = 0; i < 3; ++i) {
    CDText text;
    Run([&] { text.ReadFrom(ids[i]); });
    // Set after ReadFrom, so that the read cannot put another position in its place.
    text.m_position.x = xs[i];
    texts.push_back(text);
    CLine line;
    line.m_id = ids[i];
    line.m_start = AcGePoint3d(xs[i] - 1, 0, 0);
    line.m_end = AcGePoint3d(xs[i] + 1, 0, 0);
    line.m_position = AcGePoint3d(xs[i], 0, 0);
    lines.push_back(line);
    CDot dot;
    dot.m_id = ids[i];
    dot.m_position = AcGePoint3d(xs[i], 0, 0);
    // Radius and width are derived from x and differ for each member (3, 1, 2 and 0.3, 0.1, 0.2),
    // so a field left behind by a move shows up.
    dot.m_radius = xs[i] / 10;
    dot.m_width = xs[i] / 100;
    dots.push_back(dot);
    CBlock block;
    block.m_id = ids[i];
    block.m_position = AcGePoint3d(xs[i], 0, 0);
    blocks.push_back(block);
  }
  // The x values spread over 20 and the y values over 0, so auto goes by X and all four calls give
  // true.
  EXPECT_TRUE(OrderTexts(texts));
  EXPECT_TRUE(OrderLines(lines));
  EXPECT_TRUE(OrderDots(dots));
  EXPECT_TRUE(OrderBlocks(blocks));
  // The old index expected at each new place: x values 30, 10, 20 sort to 10, 20, 30, which are
  // members 1, 2 and 0. So texts[0] must be "b" with the id ids[1].
  const int order[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    const int from = order[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(texts[i].m_id, ids[from]);
    EXPECT_EQ(texts[i].m_text, std::string(1, static_cast<char>('a' + from)));
    EXPECT_EQ(lines[i].m_id, ids[from]);
    // Exact comparison of doubles holds because both sides come from the same expression on the
    // same value.
    EXPECT_EQ(lines[i].m_start.x, xs[from] - 1);
    EXPECT_EQ(lines[i].m_end.x, xs[from] + 1);
    EXPECT_EQ(dots[i].m_id, ids[from]);
    EXPECT_EQ(dots[i].m_radius, xs[from] / 10);
    EXPECT_EQ(dots[i].m_width, xs[from] / 100);
    EXPECT_EQ(blocks[i].m_id, ids[from]);
  }
  // The texts moved, so a write-back still leaves an unchanged content alone.
  bool written = false;
  // Done through Run, so an entity that the write-back leaves open fails the test.
  Run([&] { written = texts[0].WriteBack(); });
  EXPECT_TRUE(written);
}

TEST_F(OrderingTest, SameMembersInAnySelectionOrderGiveTheSameSequence) {
  const std::vector<AcGePoint2d> grid = {{0, 0},  {10, 0}, {20, 0}, {0, 5},
                                         {10, 5}, {20, 5}, {5, 2},  {15, 3}};
  for (ArrangeMode mode : {kByX, kByY, kAuto}) {
    CurrentDocData().SetArrangeMode(mode);
    std::vector<AcGePoint2d> points = grid;
    CDTextArray first = Texts(points);
    const bool firstByX = OrderTexts(first);
    for (int turn = 0; turn < 4; ++turn) {
      // The changes add up, each turn starting from the arrangement the last one left. The first
      // turns places 0 1 2 3 4 5 6 7 into 3 2 1 0 7 6 5 4.
      std::rotate(points.begin(), points.begin() + 3, points.end());
      std::reverse(points.begin() + 1, points.end());
      CDTextArray again = Texts(points);
      EXPECT_EQ(OrderTexts(again), firstByX) << "mode " << static_cast<int>(mode);
      // Only the sorting axis is compared, since the grid has equal keys: (0,0) and (0,5) share
      // their x and may swap. By X, each turn must read 0, 0, 5, 10, 10, 15, 20, 20.
      EXPECT_EQ(Positions(again, firstByX ? "x" : "y"), Positions(first, firstByX ? "x" : "y"))
          << "mode " << static_cast<int>(mode);
    }
  }
}

TEST_F(OrderingTest, TheModeIsThatOfTheCurrentDrawing) {
  CurrentDocData().SetArrangeMode(kByY);
  // The fixture has already made drawing 0. This one becomes drawing 1 and is current when kByX is
  // set, so each drawing has a mode of its own.
  m_documents.NewDrawing();
  CurrentDocData().SetArrangeMode(kByX);
  const std::vector<AcGePoint2d> points = {{0, 0}, {5, 9}, {2, 3}};
  struct Case {
    std::size_t drawing;
    bool byX;
    const char* ordered;
  } cases[] = {
      {0, false, "(5,9)(2,3)(0,0)"},
      {1, true, "(0,0)(2,3)(5,9)"},
  };
  for (const Case& c : cases) {
    // ASSERT, because going on with another drawing current would test the wrong mode.
    ASSERT_TRUE(m_documents.MakeCurrent(c.drawing));
    CDTextArray seq = Texts(points);
    EXPECT_EQ(OrderTexts(seq), c.byX) << "drawing " << c.drawing;
    EXPECT_EQ(Positions(seq), c.ordered) << "drawing " << c.drawing;
  }
}

// Large selections in every arrangement of their members: the result is in order by the
// axis the routine names and holds every member once.
TEST_F(OrderingTest, LargeSelectionsAreOrderedWhateverTheirSelectionOrder) {
  // A fixed seed repeats the same points from run to run with the same standard library. The
  // layouts draw from this one engine in turn, so adding a layout or a size changes the points of
  // those after it.
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> wide(-1e6, 1e6);
  // Seven possible values for up to 2000 members make many equal keys.
  std::uniform_int_distribution<int> few(-3, 3);
  struct Layout {
    const char* name;
    std::function<AcGePoint2d(std::size_t)> at;
  } layouts[] = {
      {"scattered", [&](std::size_t) { return AcGePoint2d(wide(random), wide(random)); }},
      {"column with repeats",
       [&](std::size_t) { return AcGePoint2d(few(random) * 0.5, few(random) * 100.0); }},
      {"signed zeros",
       [&](std::size_t i) {
         // Places 0, 1, 2 give -0.0, 0.0 and a whole number from -3 to 3, and so on in threes. The
         // two zeros compare equal, so an order that went by their bits or sign could differ from
         // the one checked with < below.
         return AcGePoint2d(i % 3 == 0 ? -0.0 : i % 3 == 1 ? 0.0 : few(random), -0.0);
       }},
      {"tiny and huge",
       [&](std::size_t i) {
         // Odd places give x values of at most 3e-300 in size, even ones up to 3e300. The widest
         // spread, 6e300, is still a finite double, so auto can compare width with height.
         return AcGePoint2d((i % 2 ? 1e-300 : -1e300) * few(random), i * 1e-9);
       }},
  };
  enum Arrangement { kShuffled, kAscending, kDescending };
  for (const Layout& layout : layouts) {
    for (std::size_t n : {2u, 3u, 255u, 256u, 2000u}) {
      std::vector<AcGePoint2d> points;
      // Drawn once for each layout and size, so the nine pairings of mode and arrangement work on
      // the same points.
      for (std::size_t i = 0; i < n; ++i) points.push_back(layout.at(i));
      for (ArrangeMode mode : {kByX, kByY, kAuto}) {
        for (Arrangement arrangement : {kShuffled, kAscending, kDescending}) {
          SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(n) + " members, mode " +
                       std::to_string(static_cast<int>(mode)) + ", arrangement " +
                       std::to_string(arrangement));
          CurrentDocData().SetArrangeMode(mode);
          std::vector<AcGePoint2d> arranged = points;
          const auto byX = [](const AcGePoint2d& a, const AcGePoint2d& b) { return a.x < b.x; };
          if (arrangement == kAscending) std::sort(arranged.begin(), arranged.end(), byX);
          // Sorting through reverse iterators with the same comparison gives descending x. Both
          // arrangements go by x in every mode, and kShuffled keeps the points as they were drawn.
          if (arrangement == kDescending) std::sort(arranged.rbegin(), arranged.rend(), byX);
          CDTextArray seq = Texts(arranged);
          const bool orderedByX = OrderTexts(seq);
          // Under auto the axis depends on the points drawn, so the returned flag is not checked
          // here but picks the axis for the check below.
          if (mode != kAuto) {
            EXPECT_EQ(orderedByX, mode == kByX);
          }
          // The comparison is strict, so members with equal keys pass in either order. For y it is
          // turned round, as the highest comes first.
          EXPECT_TRUE(std::is_sorted(seq.begin(), seq.end(), [&](const CDText& a, const CDText& b) {
            return orderedByX ? a.m_position.x < b.m_position.x : a.m_position.y > b.m_position.y;
          }));
          std::vector<std::string> before;
          for (std::size_t i = 0; i < arranged.size(); ++i)
            before.push_back("t" + std::to_string(i));
          std::vector<std::string> after;
          for (const CDText& text : seq) {
            after.push_back(text.m_text);
            // The number in the name is the member's index in arranged: "t17" must still have the
            // position of arranged[17].
            const std::size_t from = std::stoul(text.m_text.substr(1));
            ASSERT_LT(from, arranged.size());
            EXPECT_EQ(text.m_position.x, arranged[from].x) << text.m_text << " lost its position";
            EXPECT_EQ(text.m_position.y, arranged[from].y) << text.m_text << " lost its position";
          }
          // Both lists are sorted as strings, where "t10" comes before "t2". That does no harm, as
          // they only need the same order to show a lost or repeated name.
          std::sort(after.begin(), after.end());
          std::sort(before.begin(), before.end());
          EXPECT_EQ(after, before) << "members were lost or repeated";
        }
      }
    }
  }
}

// The order given without moving the members is the one OrderTexts makes, equal keys
// included, whatever the members' arrangement, and tells the same axis; so is a column's.
TEST_F(OrderingTest, OrderOfTextsIsTheOrderOrderTextsMakes) {
  std::mt19937 random(20261225);
  std::uniform_int_distribution<int> few(-3, 3);
  struct Layout {
    const char* name;
    std::function<AcGePoint2d(std::size_t)> at;
  } layouts[] = {
      {"ascending x", [](std::size_t i) { return AcGePoint2d(static_cast<double>(i), 0); }},
      {"descending x", [](std::size_t i) { return AcGePoint2d(-static_cast<double>(i), 0); }},
      {"ascending y", [](std::size_t i) { return AcGePoint2d(0, static_cast<double>(i)); }},
      {"repeats", [&](std::size_t) { return AcGePoint2d(few(random), few(random) * 10.0); }},
  };
  for (const Layout& layout : layouts) {
    for (std::size_t n : {0u, 1u, 7u, 256u, 3000u}) {
      for (ArrangeMode mode : {kByX, kByY, kAuto}) {
        SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(n) + " members, mode " +
                     std::to_string(static_cast<int>(mode)));
        CurrentDocData().SetArrangeMode(mode);
        std::vector<AcGePoint2d> points;
        for (std::size_t i = 0; i < n; ++i) points.push_back(layout.at(i));
        const CDTextArray selected = Texts(points);
        CDTextArray moved = selected;
        // The list starts with a leftover entry, so the call must replace the contents and not add
        // to them. With n = 0 it has to come back empty.
        std::vector<CSortKey> order = {{1, 99}};
        // The two calls work on separate copies: selected stays as it was, so that places can be
        // looked up in it, and moved is reordered.
        EXPECT_EQ(OrderOfTexts(selected, order), OrderTexts(moved));
        ASSERT_EQ(order.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_LT(order[i].m_place, n);
          // Names are unique, so this also pins the order of equal keys, which positions could not
          // show. With seven members of descending x, by X, the places run 6, 5, 4 down to 0 and
          // moved[0] is "t6".
          EXPECT_EQ(selected[order[i].m_place].m_text, moved[i].m_text) << "place " << i;
        }
        // A column of the same texts is ordered alike.
        CTextColumn column;
        // The column gets the points alone, without names or ids, so its order can rest on nothing
        // else.
        column.m_points = points;
        std::vector<CSortKey> columnOrder = {{1, 99}};
        // This fills order again from the unchanged selected, and the loop below compares the
        // column's places with that result.
        EXPECT_EQ(OrderOfColumn(column, columnOrder), OrderOfTexts(selected, order));
        ASSERT_EQ(columnOrder.size(), n);
        for (std::size_t i = 0; i < n; ++i)
          EXPECT_EQ(columnOrder[i].m_place, order[i].m_place) << "place " << i;
      }
    }
  }
}

}  // namespace
