// Selection through the host's own object-selection prompt, answered with test input.
#include "drawing/Selection.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/editor/Selection.h"
#include "tests/support/DrawingFixture.h"

namespace {

// Texts of height 1, two characters: each box is 2 wide and 1 tall from its position.
//   t1 at (0,0)   t2 at (10,0)   t3 at (20,0), t3 on a locked layer
//   l1 from (0,5) to (22,5)   l2 from (5,-5) to (5,10)
//   dot: centre (30,0) radius 1   open: an open two-vertex arc   rect: a rectangle
//   b1 at (40,0)   mtext and attdef: boxes at (50,0)
class SelectionTest : public DrawingFixture {
 protected:
  // The order of creation is the order in which "all" returns the entities, and the tests spell it
  // out, so new entities have to be entered in the expected lists too. The kinds are interleaved
  // to show that filtering keeps that order.
  SelectionTest() {
    cad::editor::SetPickDistance(0.5);
    t1 = AddText(AcGePoint3d(0, 0, 0), L"AB");
    l1 = AddLine(AcGePoint3d(0, 5, 0), AcGePoint3d(22, 5, 0));
    t2 = AddText(AcGePoint3d(10, 0, 0), L"12");
    dot = AddDot(AcGePoint2d(30, 0), 1, 0.5);
    open = AddPolyline({AcGePoint2d(33, 1), AcGePoint2d(33, -1)}, {1, 1}, false);
    rect = AddPolyline(
        {AcGePoint2d(35, -1), AcGePoint2d(37, -1), AcGePoint2d(37, 1), AcGePoint2d(35, 1)},
        {0, 0, 0, 0}, true);
    t3 = AddText(AcGePoint3d(20, 0, 0), L"CD");
    // Texts on a locked layer cannot be written but can still be selected, so t3 is expected in
    // the results.
    PutOnLockedLayer(t3);
    l2 = AddLine(AcGePoint3d(5, -5, 0), AcGePoint3d(5, 10, 0));
    b1 = AddBlockReference(AcGePoint3d(40, 0, 0));
    mtext = AddOpaque(L"MTEXT", AcDbExtents(AcGePoint3d(50, 0, 0), AcGePoint3d(52, 1, 0)));
    attdef = AddOpaque(L"ATTDEF", AcDbExtents(AcGePoint3d(50, 2, 0), AcGePoint3d(52, 3, 0)));
  }

  // Reduces wrappers to their ids, so that both kinds of result are compared through the overload
  // below.
  template <class Wrapper>
  std::string Names(const std::vector<Wrapper>& wrappers) const {
    std::vector<AcDbObjectId> ids;
    for (const Wrapper& w : wrappers) ids.push_back(w.m_id);
    return Names(ids);
  }
  std::string Names(const std::vector<AcDbObjectId>& ids) const {
    const std::pair<AcDbObjectId, const char*> names[] = {
        {t1, "t1"}, {t2, "t2"},       {t3, "t3"},         {l1, "l1"},
        {l2, "l2"}, {dot, "dot"},     {open, "open"},     {rect, "rect"},
        {b1, "b1"}, {mtext, "mtext"}, {attdef, "attdef"},
    };
    std::string text;
    for (const AcDbObjectId& id : ids) {
      // An id the fixture does not know shows up as "?", so an unexpected entity fails the
      // comparison instead of being dropped.
      const char* name = "?";
      for (const auto& entry : names) {
        if (entry.first == id) name = entry.second;
      }
      text += text.empty() ? name : std::string(" ") + name;
    }
    return text;
  }

  // Runs the selection with the input lines and checks that its set was freed.
  template <class Select>
  auto Selected(Select select, const std::string& input) {
    decltype(select()) result;
    // Counted before and after, so the check needs no assumption about sets that were already
    // alive.
    const std::size_t sets = cad::editor::LiveSelectionSets();
    Run([&] { result = select(); }, input);
    EXPECT_EQ(cad::editor::LiveSelectionSets(), sets) << "a selection set was not freed";
    return Names(result);
  }

  AcDbObjectId t1, t2, t3, l1, l2, dot, open, rect, b1, mtext, attdef;
};

// A window takes what lies wholly inside: up to (13,2) it holds t1 and t2, while l2 only passes
// through. The crossing box also takes what it touches, so l2 at x = 5 and the dot, whose edge is
// at 31, are in, but l1 at y = 5 is not. The picks near x = 50 hit the MTEXT and ATTDEF boxes,
// which no wrapper reads.
TEST_F(SelectionTest, EachKindSelectsOnlyWhatItsWrapperReads) {
  struct Case {
    const char* input;
    const char* texts;
    const char* lines;
    const char* dots;
    const char* blocks;
  } cases[] = {
      {"all\n\n", "t1 t2 t3", "l1 l2", "dot", "b1"},
      {"w\n-10,-10\n60,20\n\n", "t1 t2 t3", "l1 l2", "dot", "b1"},
      {"c\n-1,-1\n31,0.2\n\n", "t1 t2 t3", "l2", "dot", ""},
      {"50.5,0.5\n51,2.5\n\n", "", "", "", ""},
      {"w\n-1,-1\n13,2\n\n", "t1 t2", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Selected(SelectTexts, c.input), c.texts);
    EXPECT_EQ(Selected(SelectLines, c.input), c.lines);
    EXPECT_EQ(Selected(SelectDots, c.input), c.dots);
    EXPECT_EQ(Selected(SelectBlocks, c.input), c.blocks);
  }
}

// An entity selected twice keeps its first place, as t2 does when "all" follows its pick. One that
// is removed and added again goes to the end, which gives "t2 t3 t1".
TEST_F(SelectionTest, MembersKeepTheSelectionOrder) {
  struct Case {
    const char* input;
    const char* texts;
  } cases[] = {
      {"21,0.5\n1,0.5\n11,0.5\n\n", "t3 t1 t2"},
      {"11,0.5\nall\n\n", "t2 t1 t3"},
      {"all\nr\n1,0.5\n\n", "t2 t3"},
      {"all\nr\n1,0.5\na\n1,0.5\n\n", "t2 t3 t1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Selected(SelectTexts, c.input), c.texts) << c.input;
  }
}

// A column holds what the wrappers of the same selection read, in the same order: each
// text's point (the alignment point of a text not justified left) and its content, long
// ones and ones the code page cannot hold among them.
TEST_F(SelectionTest, AColumnHoldsWhatTheWrappersRead) {
  // The centred text must be listed at its alignment point (61,0), the top left one at its
  // insertion point (64,0) although its alignment point is (64,1).
  AddJustifiedText(AcDb::kTextCenter, AcDb::kTextBase, AcGePoint3d(60, 0, 0),
                   AcGePoint3d(61, 0, 0));
  AddJustifiedText(AcDb::kTextLeft, AcDb::kTextTop, AcGePoint3d(64, 0, 0), AcGePoint3d(64, 1, 0));
  AddText(AcGePoint3d(70, 0, 0), L"a text longer than a slot holds");
  AddText(AcGePoint3d(80, 0, 0), L"\u957f\u5ea6 5m\u00b2 \ud55c");
  // The last input picks an empty place, so an empty column is compared with an empty array.
  const char* inputs[] = {"all\n\n", "11,0.5\nall\n\n", "w\n59,-2\n100,3\n\n", "70,70\n\n"};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    CDTextArray wrappers;
    CTextColumn column;
    Run([&] { wrappers = SelectTexts(); }, input);
    EXPECT_EQ(Selected([] { return SelectTextColumn().m_ids; }, input), Names(wrappers));
    Run([&] { column = SelectTextColumn(); }, input);
    // The sizes are asserted first, because the loop indexes all the arrays by the wrappers'
    // count.
    ASSERT_EQ(column.m_ids.size(), wrappers.size());
    ASSERT_EQ(column.m_points.size(), wrappers.size());
    ASSERT_EQ(column.m_texts.Size(), wrappers.size());
    for (std::size_t k = 0; k < wrappers.size(); ++k) {
      SCOPED_TRACE(wrappers[k].m_text);
      EXPECT_EQ(column.m_ids[k], wrappers[k].m_id);
      EXPECT_EQ(column.m_points[k].x, wrappers[k].m_position.x);
      EXPECT_EQ(column.m_points[k].y, wrappers[k].m_position.y);
      EXPECT_EQ(column.m_texts.At(k), wrappers[k].m_text);
    }
  }
}

TEST_F(SelectionTest, CancelledOrEmptySelectionsGiveNothing) {
  // Cancelling also gives up what was picked before it, as in "1,0.5" followed by the cancel. The
  // empty string stands for input that ends before any answer.
  const char* inputs[] = {"*cancel*\n", "\n", "1,0.5\n*cancel*\n", "", "70,70\n\n", "r\n\n"};
  for (const char* input : inputs) {
    EXPECT_EQ(Selected(SelectTexts, input), "") << input;
    EXPECT_EQ(Selected(SelectDots, input), "") << input;
  }
}

TEST_F(SelectionTest, ErasedEntitiesAreNotOffered) {
  Erase(t2);
  Erase(dot);
  EXPECT_EQ(Selected(SelectTexts, "all\n\n"), "t1 t3");
  EXPECT_EQ(Selected(SelectDots, "all\n\n"), "");
}

// Without a filter even kinds that have no wrapper are returned. The polyline filter goes by
// entity type only, so it passes the open arc and the rectangle too; SelectDots has to sort those
// out itself. A single pick at (5,5), where l1 and l2 cross, returns both lines.
TEST_F(SelectionTest, ObjectIdsComeWithTheGivenFilterOrWithoutOne) {
  EXPECT_EQ(Selected([] { return SelectObjectIds(nullptr); }, "w\n-1,-1\n13,2\n\n"), "t1 t2");
  EXPECT_EQ(Selected([] { return SelectObjectIds(nullptr); }, "50.5,0.5\n51,2.5\n\n"),
            "mtext attdef");
  EXPECT_EQ(Selected([] { return SelectObjectIds(nullptr); }, "all\n\n"),
            "t1 l1 t2 dot open rect t3 l2 b1 mtext attdef");
  EXPECT_EQ(Selected([] { return SelectObjectIds(TypeFilter(kPolylineKind)); }, "all\n\n"),
            "dot open rect");
  EXPECT_EQ(Selected([] { return SelectObjectIds(TypeFilter(kLineKind)); }, "5,5\n\n"), "l1 l2");
}

TEST_F(SelectionTest, SelectionPromptIsTheOnlyOutput) {
  const std::string transcript = Run([] { SelectTexts(); }, "all\n\n");
  EXPECT_NE(transcript.find("Select objects:"), std::string::npos) << transcript;
  // A second run has to print the same, so nothing of the first selection may carry over.
  EXPECT_EQ(Run([] { SelectTexts(); }, "all\n\n"), transcript);
}

// Each filter is a list of one item with group code 0, the entity type. The same pointer comes
// back on every call, so the list is shared and a caller must not release or alter it.
TEST(TypeFilterTest, OneItemPerKindBuiltOnce) {
  const struct {
    EntityKind kind;
    const wchar_t* name;
  } cases[] = {
      {kTextKind, L"TEXT"},
      {kLineKind, L"LINE"},
      {kPolylineKind, L"LWPOLYLINE"},
      {kBlockKind, L"INSERT"},
  };
  for (const auto& c : cases) {
    const resbuf* filter = TypeFilter(c.kind);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->restype, RTDXF0);
    EXPECT_STREQ(filter->resval.rstring, c.name);
    EXPECT_EQ(filter->rbnext, nullptr);
    EXPECT_EQ(TypeFilter(c.kind), filter) << "the filter was built again";
  }
}

}  // namespace
