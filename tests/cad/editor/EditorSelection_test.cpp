/*
 * Checks entity selection, both through the scripted prompt and through mode strings, against a
 * small drawing of three texts and two lines. Most tests feed script lines to the console, let the
 * prompt build a set, turn its members into ids and compare them as a string of short names, so
 * the order of selection is tested along with the content. The pick distance, the console and the
 * working database are shared state that the fixture sets up before a test body runs. The
 * remaining tests cover filters, erased entities, cancelled input, the printed counts and the
 * checking of set names.
 */
#include "cad/editor/Selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "cad/sdk/Ads.h"

namespace cad::editor {
namespace {

using test::ScriptedConsole;
using test::TestDrawing;

// Texts of height 1 and two characters: each box is 2 wide and 1 tall from its position.
//   t1 [0,2]x[0,1]   t2 [10,12]x[0,1]   t3 [20,22]x[0,1]
//   h: the line y=5 from x=0 to 22     v: the line x=5 from y=-5 to 10
class SelectionTest : public ::testing::Test {
 protected:
  // The order of these calls matters: "all" is expected to list entities as they were appended, t1
  // t2 h t3 v, and "last" to give v. The pick distance of 0.5 is what the near misses in the
  // tables are measured against.
  void SetUp() override {
    SetPickDistance(0.5);
    t1 = drawing.AddText(0, 0, L"AB");
    t2 = drawing.AddText(10, 0, L"AB");
    h = drawing.AddLine(0, 5, 22, 5);
    t3 = drawing.AddText(20, 0, L"AB");
    v = drawing.AddLine(5, -5, 5, 10);
  }

  struct Result {
    int status = 0;
    std::vector<AcDbObjectId> ids;
  };

  static std::vector<AcDbObjectId> Members(const ads_name ss) {
    std::vector<AcDbObjectId> ids;
    long length = 0;
    EXPECT_EQ(acedSSLength(ss, &length), RTNORM);
    for (long i = 0; i < length; ++i) {
      ads_name entity;
      AcDbObjectId id;
      EXPECT_EQ(acedSSName(ss, i, entity), RTNORM);
      EXPECT_EQ(acdbGetObjectId(id, entity), Acad::eOk);
      ids.push_back(id);
    }
    return ids;
  }

  // Selects through the prompt with the script's lines; the set is freed again.
  Result Select(const std::string& lines, const resbuf* filter = nullptr) {
    console.Feed(lines);
    // The count of live sets must be the same before and after, so a selection that fails or is
    // cancelled is also caught if it leaves a set behind.
    const std::size_t before = LiveSelectionSets();
    Result result;
    ads_name ss;
    // With neither a mode nor points the call has to prompt, which makes it read the lines just
    // fed.
    result.status = acedSSGet(nullptr, nullptr, nullptr, filter, ss);
    if (result.status == RTNORM) {
      result.ids = Members(ss);
      EXPECT_EQ(acedSSFree(ss), RTNORM);
    }
    EXPECT_EQ(LiveSelectionSets(), before);
    return result;
  }

  // Keeps the order of the ids, so comparing the string also compares the order. An id that is not
  // from SetUp shows as "?".
  std::string Names(const std::vector<AcDbObjectId>& ids) const {
    std::string names;
    for (const AcDbObjectId& id : ids) {
      if (!names.empty()) names += " ";
      names += id == t1   ? "t1"
               : id == t2 ? "t2"
               : id == t3 ? "t3"
               : id == h  ? "h"
               : id == v  ? "v"
                          : "?";
    }
    return names;
  }

  ScriptedConsole console;
  TestDrawing drawing;
  AcDbObjectId t1, t2, t3, h, v;
};

// A point that hits nothing starts a box. From -1,-1 to 13,2 it runs left to right and takes what
// lies inside, t1 and t2; from 13,2 to -1,-1 it also takes v, which merely crosses it. Picks reach
// 0.5: 5.4,5.4 is 0.4 from both lines and gives h and v, while 5.6,5.4 is 0.6 from v and gives h.
// A member picked twice stays single, and one removed and added again moves to the end.
TEST_F(SelectionTest, MethodsSelectInTheirOrder) {
  static const struct {
    const char* script;
    const char* selected;
  } cases[] = {
      {"w\n-1,-1\n13,2\n\n", "t1 t2"},
      {"WINDOW\n13,2\n-1,-1\n\n", "t1 t2"},
      {"Window\n-1,-6\n23,11\n\n", "t1 t2 h t3 v"},
      {"c\n4,-1\n11,0.5\n\n", "t2 v"},
      {"CROSSING\n11,0.5\n4,-1\n\n", "t2 v"},
      {"21,0.5\n1,0.5\n\n", "t3 t1"},
      {"5,5\n\n", "h v"},
      {"5.4,5.4\n\n", "h v"},
      {"5.6,5.4\n\n", "h"},
      {"all\n\n", "t1 t2 h t3 v"},
      {"ALL\n\n", "t1 t2 h t3 v"},
      {"l\n\n", "v"},
      {"LAST\n\n", "v"},
      {"21,0.5\nall\n\n", "t3 t1 t2 h v"},
      {"all\nr\n11,0.5\n5,5\n\n", "t1 t3"},
      {"all\nremove\n11,0.5\nA\n11,0.5\n\n", "t1 h t3 v t2"},
      {"-1,-1\n13,2\n\n", "t1 t2"},
      {"13,2\n-1,-1\n\n", "t1 t2 v"},
      {"13,0.5\n-1,-1\n\n", "t1 t2 v"},
      {"12.4,0.5\n\n", "t2"},
      {"1,0.5\n1,0.5\n\n", "t1"},
  };
  for (const auto& c : cases) {
    const Result result = Select(c.script);
    EXPECT_EQ(result.status, RTNORM) << c.script;
    EXPECT_EQ(Names(result.ids), c.selected) << c.script;
  }
}

TEST_F(SelectionTest, TypeFiltersKeepOnlyTheirTypes) {
  resbuf* texts = acutBuildList(RTDXF0, L"TEXT", RTNONE);
  // Lower case here and the blank after the comma in the next list must not stop a type from
  // matching.
  resbuf* lines = acutBuildList(RTDXF0, L"line", RTNONE);
  resbuf* both = acutBuildList(RTDXF0, L"LINE, TEXT", RTNONE);
  resbuf* inserts = acutBuildList(RTDXF0, L"INSERT", RTNONE);
  static const struct {
    const char* script;
    // Index into the filters array below, whose order must stay in step with these numbers.
    int filter;
    const char* selected;
  } cases[] = {
      {"all\n\n", 0, "t1 t2 t3"},
      {"all\n\n", 1, "h v"},
      {"all\n\n", 2, "t1 t2 h t3 v"},
      {"c\n4,-1\n11,0.5\n\n", 0, "t2"},
      {"5,5\n\n", 0, ""},  // a pick on a refused type is no empty pick: no box
      {"5,5\n\n", 1, "h v"},
      {"l\n\n", 0, ""},
      {"all\n\n", 3, ""},
  };
  const resbuf* filters[] = {texts, lines, both, inserts};
  for (const auto& c : cases) {
    const Result result = Select(c.script, filters[c.filter]);
    // An empty expectation stands for RTERROR: a filter that leaves nothing yields no set, not an
    // empty one.
    EXPECT_EQ(result.status, *c.selected ? RTNORM : RTERROR) << c.script << c.filter;
    EXPECT_EQ(Names(result.ids), c.selected) << c.script << c.filter;
  }
  for (resbuf* rb : {texts, lines, both, inserts}) acutRelRb(rb);
}

TEST_F(SelectionTest, AFilterItemThatIsNoTypeIsRefused) {
  resbuf* layer = acutBuildList(8, L"0", RTNONE);
  ads_name ss;
  EXPECT_EQ(acedSSGet(L"X", nullptr, nullptr, layer, ss), RTERROR);
  acutRelRb(layer);
}

TEST_F(SelectionTest, ErasedEntitiesAndOtherSpacesAreNeverSelected) {
  drawing.Erase(t2);
  // Lies at the same place as t1 and is appended after v, so neither position nor age can hide a
  // mix-up of the two spaces.
  const AcDbObjectId paper = drawing.AddText(0, 0, L"P", 1.0, true);
  EXPECT_EQ(Names(Select("all\n\n").ids), "t1 h t3 v");
  // With v gone, the newest entity in model space is t3; the newer paper text must not be taken.
  drawing.Erase(v);
  EXPECT_EQ(Names(Select("l\n\n").ids), "t3");

  // Makes paper space current, so the same inputs now have to find the paper text and none of the
  // model entities.
  drawing.Db()->setTilemode(false);
  const Result inPaper = Select("all\n\n");
  ASSERT_EQ(inPaper.ids.size(), 1u);
  EXPECT_EQ(inPaper.ids[0], paper);
  EXPECT_EQ(Select("w\n-1,-1\n13,2\n\n").ids, inPaper.ids);
}

TEST_F(SelectionTest, PreviousIsTheLastSetSelected) {
  // Select frees this set before "p" asks for it, so the previous selection must outlive the set
  // itself. Its order, t3 before t1, is kept too.
  Select("21,0.5\n1,0.5\n\n");
  EXPECT_EQ(Names(Select("p\n\n").ids), "t3 t1");
  drawing.Erase(t3);
  EXPECT_EQ(Names(Select("PREVIOUS\n\n").ids), "t1");
}

// Finishing with nothing selected gives RTERROR, while a cancel or a failing script gives RTCAN,
// even after "all" has already found entities. The point 30,30 hits nothing, so the cancel there
// arrives at the box's second corner.
TEST_F(SelectionTest, CancelledOrEmptySelectionsGiveNoSet) {
  static const struct {
    const char* script;
    int status;
  } cases[] = {
      {"\n", RTERROR},
      {"all\n*cancel*\n", RTCAN},
      {"w\n*cancel*\n", RTCAN},
      {"w\n0,0\n\n", RTCAN},  // a corner cannot be skipped: the script fails there
      {"30,30\n*cancel*\n", RTCAN},
      {"all\n", RTCAN},  // the script ends inside the selection
      {"zz\n", RTCAN},   // malformed: the script fails
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Select(c.script).status, c.status) << c.script;
  }
}

TEST_F(SelectionTest, MalformedInputNamesTheScriptLine) {
  const Result result = Select("all\n1,2,3,4\n\n");
  EXPECT_EQ(result.status, RTCAN);
  // rfind from position 0 tests for a prefix; the bad point is the second line fed.
  EXPECT_EQ(console.Errors().rfind("test.scr:2: A point or a selection method is needed", 0), 0u)
      << console.Errors();
}

// "found" counts hits and "removed" counts actual changes. Picking t1 a second time therefore
// reads 1 found, 0 removed, and the total stays at 3.
TEST_F(SelectionTest, TheTranscriptCountsWhatEachMethodFound) {
  Select("all\nr\n11,0.5\n1,0.5\n1,0.5\n\n");
  EXPECT_EQ(console.Transcript(),
            "Select objects: all\n5 found, 5 total\n"
            "Select objects: r\n"
            "Remove objects: 11,0.5\n1 found, 1 removed, 4 total\n"
            "Remove objects: 1,0.5\n1 found, 1 removed, 3 total\n"
            "Remove objects: 1,0.5\n1 found, 0 removed, 3 total\n"
            "Remove objects: \n");
}

TEST_F(SelectionTest, ModesSelectWithoutPrompting) {
  const ads_point a = {-1, -1, 0};
  const ads_point b = {13, 2, 0};
  static const struct {
    const wchar_t* mode;
    int status;
    const char* selected;
  } cases[] = {
      {L"W", RTNORM, "t1 t2"},        {L"_W", RTNORM, "t1 t2"}, {L"C", RTNORM, "t1 t2 v"},
      {L"X", RTNORM, "t1 t2 h t3 v"}, {L"L", RTNORM, "v"},      {L"Q", RTERROR, ""},
  };
  // Leaves the console without input and clears its transcript, so the check at the end proves
  // that no mode printed a prompt.
  console.Feed("");
  for (const auto& c : cases) {
    ads_name ss;
    ASSERT_EQ(acedSSGet(c.mode, a, b, nullptr, ss), c.status);
    if (c.status != RTNORM) continue;
    EXPECT_EQ(Names(Members(ss)), c.selected);
    acedSSFree(ss);
  }
  EXPECT_EQ(console.Transcript(), "");
}

TEST_F(SelectionTest, SetNamesAreChecked) {
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
  ads_name entity;
  long length = 0;
  // The set has five members, so the valid indexes are 0 to 4.
  EXPECT_EQ(acedSSName(ss, 5, entity), RTERROR);
  EXPECT_EQ(acedSSName(ss, -1, entity), RTERROR);
  ASSERT_EQ(acedSSName(ss, 0, entity), RTNORM);
  EXPECT_EQ(acedSSLength(entity, &length), RTERROR);
  // Starts from a real id to show that the failed call resets it to null.
  AcDbObjectId id = t1;
  EXPECT_EQ(acdbGetObjectId(id, ss), Acad::eInvalidInput);
  EXPECT_TRUE(id.isNull());
  EXPECT_EQ(acedSSFree(ss), RTNORM);
  // A freed name is no longer accepted, whether to free it again or to ask its length.
  EXPECT_EQ(acedSSFree(ss), RTERROR);
  EXPECT_EQ(acedSSLength(ss, &length), RTERROR);
}

TEST(PickDistance, RefusesNegativeAndNonFiniteValues) {
  ASSERT_TRUE(SetPickDistance(2.0));
  EXPECT_FALSE(SetPickDistance(-1.0));
  EXPECT_FALSE(SetPickDistance(1.0 / 0.0));
  EXPECT_EQ(PickDistance(), 2.0);
  // The distance outlives the test, so it goes back to the value the fixture uses.
  SetPickDistance(0.5);
}

}  // namespace
}  // namespace cad::editor
