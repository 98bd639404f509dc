/*
 * Checks dragging: a jig samples points from the scripted console, updates its entity, and the
 * frames drawn on the way are recorded. Script lines starting with "~" are cursor moves and other
 * points are picks that end the drag. The tests compare the drag's status, the recorded frames,
 * the entity's final position and the last point. Further tests cover keywords, a sampler that
 * reads nothing, appending the entity to the current space, and a drawable that draws itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "cad/editor/DragRecorder.h"
#include "cad/sdk/AcDb.h"
#include "cad/sdk/AcEdJig.h"

namespace cad::editor {
namespace {

using test::ScriptedConsole;
using test::TestDrawing;

// Drags a text by its position, reporting no change when the cursor stays put, as the
// calculator's placement jig does.
class TextJig : public AcEdJig {
 public:
  explicit TextJig(AcDbText* text, int controls = kNoZeroResponseAccepted |
                                                  kNoNegativeResponseAccepted |
                                                  kAccept3dCoordinates)
      : m_text(text), m_controls(controls) {}

  // The controls are set before the point is acquired, since they govern how that input is read.
  // An unchanged point turns kNormal into kNoChange, but any other status passes through, so a
  // cancel, a null answer or a keyword is not lost.
  DragStatus sampler() override {
    setUserInputControls(static_cast<UserInputControls>(m_controls));
    AcGePoint3d point;
    const DragStatus status = acquirePoint(point);
    ++samples;
    if (point == m_last) return status != kNormal ? status : kNoChange;
    m_last = point;
    m_point = point;
    return status;
  }
  Adesk::Boolean update() override {
    ++updates;
    m_text->setPosition(m_point);
    return true;
  }
  AcDbEntity* entity() const override { return m_text; }

  int samples = 0;
  int updates = 0;

 private:
  // Not owned: most tests put the text on the stack, and the append test hands it to the database.
  AcDbText* m_text;
  int m_controls;
  // The point update will apply, kept apart from m_last, which exists for the comparison in
  // sampler.
  AcGePoint3d m_point;
  AcGePoint3d m_last;
};

// Reads the frames of the latest drag, so it must be called before another one starts. An empty
// frame fails the size check and is then skipped, because frame[0] would not exist.
std::vector<AcGePoint3d> DrawnPositions() {
  std::vector<AcGePoint3d> positions;
  for (const DrawnFrame& frame : LastDragFrames()) {
    EXPECT_EQ(frame.size(), 1u);
    if (frame.empty()) continue;
    EXPECT_EQ(frame[0].kind, DrawnPrimitive::Kind::kText);
    EXPECT_EQ(frame[0].text, L"12");
    positions.push_back(frame[0].points.at(0));
  }
  return positions;
}

// A repeated "~1,1" draws one frame, and a pick at the cursor's place ends the drag without a new
// one, although the sampler reports no change. "@1,1,1" is taken from the last point 10,10,10 and
// not from the cursor at 3,3, giving 11,11,11. A script that runs out or holds a bad move ends in
// kCancel.
TEST(Jig, DragsThroughCursorMovesUntilAPick) {
  static const struct {
    const char* script;
    AcEdJig::DragStatus status;
    std::vector<AcGePoint3d> drawn;
  } cases[] = {
      {"~1,1\n~2,2\n5,5\n", AcEdJig::kNormal, {{1, 1, 0}, {2, 2, 0}, {5, 5, 0}}},
      {"~1,1\n~1,1\n~2,2\n\n", AcEdJig::kNull, {{1, 1, 0}, {2, 2, 0}}},
      {"~1,1\n1,1\n", AcEdJig::kNormal, {{1, 1, 0}}},
      {"~3,3\n*cancel*\n", AcEdJig::kCancel, {{3, 3, 0}}},
      {"~3,3\n@1,1,1\n", AcEdJig::kNormal, {{3, 3, 0}, {11, 11, 11}}},
      {"7,8,9\n", AcEdJig::kNormal, {{7, 8, 9}}},
      {"\n", AcEdJig::kNull, {}},
      {"~1,1\n", AcEdJig::kCancel, {{1, 1, 0}}},
      {"~1,1\n~nowhere\n", AcEdJig::kCancel, {{1, 1, 0}}},
  };
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.Feed(c.script);
    // Set again for every case, because a pick moves the last point.
    SetLastPoint(AcGePoint3d(10, 10, 10));
    AcDbText text(AcGePoint3d::kOrigin, L"12", AcDbObjectId::kNull, 2.5);
    TextJig jig(&text);
    jig.setDispPrompt(L"Specify point: ");
    EXPECT_EQ(jig.drag(), c.status) << c.script;
    EXPECT_EQ(DrawnPositions(), c.drawn) << c.script;
    // One update per drawn frame: an empty answer or a cancel must not move the text.
    EXPECT_EQ(jig.updates, static_cast<int>(c.drawn.size())) << c.script;
    if (!c.drawn.empty()) {
      EXPECT_EQ(text.position(), c.drawn.back()) << c.script;
    }
  }
}

TEST(Jig, EchoesEachSampleAfterThePrompt) {
  ScriptedConsole console;
  console.Feed("~1,1\n2,2\n");
  AcDbText text(AcGePoint3d::kOrigin, L"12", AcDbObjectId::kNull, 2.5);
  TextJig jig(&text);
  // The "%s" must come out unchanged, which shows that the prompt is not used as a format string.
  jig.setDispPrompt(L"%s point: ");
  EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
  EXPECT_EQ(console.Transcript(), "%s point: ~1,1\n%s point: 2,2\n");
}

// The input is 1,2,3 throughout. Without kAccept3dCoordinates its z is dropped to 0; with
// kDontUpdateLastPoint the text still moves but the last point stays at -1,-1,-1.
TEST(Jig, InputControlsDecideZAndTheLastPoint) {
  static const struct {
    int controls;
    double z;
    bool lastPointMoves;
  } cases[] = {
      {AcEdJig::kAccept3dCoordinates, 3, true},
      {0, 0, true},
      {AcEdJig::kAccept3dCoordinates | AcEdJig::kDontUpdateLastPoint, 3, false},
  };
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.Feed("1,2,3\n");
    SetLastPoint(AcGePoint3d(-1, -1, -1));
    AcDbText text(AcGePoint3d::kOrigin, L"12", AcDbObjectId::kNull, 2.5);
    TextJig jig(&text, c.controls);
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal) << c.controls;
    EXPECT_EQ(text.position(), AcGePoint3d(1, 2, c.z)) << c.controls;
    EXPECT_EQ(LastPoint() == AcGePoint3d(-1, -1, -1), !c.lastPointMoves) << c.controls;
  }
}

// "u" abbreviates Undo, the second word in the list, hence kKW2.
TEST(Jig, KeywordsEndTheDragWithTheirNumber) {
  ScriptedConsole console;
  console.Feed("~1,1\nu\n");
  AcDbText text(AcGePoint3d::kOrigin, L"12", AcDbObjectId::kNull, 2.5);
  TextJig jig(&text);
  jig.setKeywordList(L"Base Undo");
  EXPECT_EQ(jig.drag(), AcEdJig::kKW2);
}

TEST(Jig, ASamplerThatReadsNothingCannotHangTheDrag) {
  class Idle : public AcEdJig {
   public:
    // Would answer kNormal on its third call, but consumes no input. The drag has to give up after
    // the first call with kOther, even though a line is waiting.
    DragStatus sampler() override { return ++calls < 3 ? kNoChange : kNormal; }
    int calls = 0;
  };
  ScriptedConsole console;
  console.Feed("1,1\n");
  Idle jig;
  EXPECT_EQ(jig.drag(), AcEdJig::kOther);
  EXPECT_EQ(jig.calls, 1);
  AcEdJig plain;
  EXPECT_EQ(plain.drag(), AcEdJig::kCancel);
}

TEST(Jig, AppendPutsTheEntityIntoTheCurrentSpace) {
  TestDrawing drawing;
  for (const bool tilemode : {true, false}) {
    drawing.Db()->setTilemode(tilemode);
    // Allocated on the heap because the database takes it over with append; the test must not
    // delete it.
    AcDbText* text = new AcDbText(AcGePoint3d(1, 2, 0), L"12", AcDbObjectId::kNull, 2.5);
    TextJig jig(text);
    const AcDbObjectId id = jig.append();
    ASSERT_FALSE(id.isNull());
    AcDbText* read = nullptr;
    ASSERT_EQ(acdbOpenObject(read, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(read->ownerId(),
              tilemode ? drawing.Db()->modelSpaceId() : drawing.Db()->paperSpaceId());
    read->close();
    // Zero open objects shows that append closed the entity too, not just this test.
    EXPECT_EQ(drawing.Db()->openObjectCount(), 0u);
  }
}

// Each level adds one polyline and then draws itself again. The recorder cuts this off at 32
// levels, which leaves 32 primitives instead of an endless recursion.
TEST(DragRecorder, StopsADrawableThatDrawsItself) {
  class Mirror : public AcGiDrawable {
   public:
    Adesk::Boolean worldDraw(AcGiWorldDraw* mode) override {
      ++depth;
      const AcGePoint3d points[2] = {{0, 0, 0}, {1, 1, 0}};
      mode->geometry().polyline(2, points);
      return mode->geometry().draw(this);
    }
    int depth = 0;
  };
  Mirror mirror;
  DragRecorder recorder;
  const DrawnFrame& frame = recorder.Record(&mirror);
  EXPECT_EQ(mirror.depth, 32);
  EXPECT_EQ(frame.size(), 32u);
}

}  // namespace
}  // namespace cad::editor
