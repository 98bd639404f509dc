// The entity wrappers read and write real entities of the host's database, each operation
// inside a host command whose check for objects left open must stay silent.
#include "drawing/SelectedEntity.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SystemText.h"
#include "common/TextHelpers.h"
#include "tests/support/DrawingFixture.h"

namespace {

// Points are compared as this text, at the stream's default six significant digits, so rounding
// noise beyond them does not fail a test and a mismatch prints readable coordinates.
std::string Show(const AcGePoint3d& p) {
  std::ostringstream out;
  out << "(" << p.x << "," << p.y << "," << p.z << ")";
  return out.str();
}

// A failed open is recorded as a test failure without stopping the test, so callers check for null
// before they use the object. Whoever gets a non-null object must close it.
template <class T>
T* OpenForRead(AcDbObjectId id) {
  T* object = nullptr;
  EXPECT_EQ(acdbOpenObject(object, id, AcDb::kForRead), Acad::eOk);
  return object;
}

struct TextState {
  AcGePoint3d position;
  AcGePoint3d alignment;
  std::wstring string;
};

// Copies the values out and closes the text before returning, so nothing stays open when the next
// command runs. If the open fails, the caller gets a default state along with the failure recorded
// by OpenForRead.
TextState ReadText(AcDbObjectId id) {
  TextState state;
  if (AcDbText* text = OpenForRead<AcDbText>(id)) {
    state = {text->position(), text->alignmentPoint(), text->textStringValue()};
    text->close();
  }
  return state;
}

// One polyline vertex with the bulge and widths of the segment that starts there. A bulge is the
// tangent of a quarter of the arc's angle: 0 is straight, 1 a half circle counterclockwise, -1 a
// half circle clockwise.
struct Vertex {
  AcGePoint2d point;
  double bulge = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
};

struct PolylineState {
  std::vector<Vertex> vertices;
  bool closed = false;
  double elevation = 0.0;
  AcDbObjectId layer;
};

// Goes through the entity itself and not through CDot, so what a dot wrote is checked
// independently of how a dot reads.
PolylineState ReadPolyline(AcDbObjectId id) {
  PolylineState state;
  if (AcDbPolyline* polyline = OpenForRead<AcDbPolyline>(id)) {
    for (unsigned i = 0; i < polyline->numVerts(); ++i) {
      Vertex v;
      polyline->getPointAt(i, v.point);
      polyline->getBulgeAt(i, v.bulge);
      polyline->getWidthsAt(i, v.startWidth, v.endWidth);
      state.vertices.push_back(v);
    }
    state.closed = polyline->isClosed();
    state.elevation = polyline->elevation();
    state.layer = polyline->layerId();
    polyline->close();
  }
  return state;
}

struct Justification {
  const char* name;
  AcDb::TextHorzMode horizontal;
  AcDb::TextVertMode vertical;
  // Which of the text's two points the wrapper is expected to use. In the table it is true for
  // horizontal mode left, whatever the vertical mode, and false for the other horizontal modes.
  bool byInsertionPoint;
};

const Justification kJustifications[] = {
    {"left", AcDb::kTextLeft, AcDb::kTextBase, true},
    {"middle left", AcDb::kTextLeft, AcDb::kTextVertMid, true},
    {"top left", AcDb::kTextLeft, AcDb::kTextTop, true},
    {"centre", AcDb::kTextCenter, AcDb::kTextBase, false},
    {"top centre", AcDb::kTextCenter, AcDb::kTextTop, false},
    {"right", AcDb::kTextRight, AcDb::kTextBase, false},
    {"bottom right", AcDb::kTextRight, AcDb::kTextBottom, false},
    {"middle", AcDb::kTextMid, AcDb::kTextBase, false},
    {"middle centre", AcDb::kTextCenter, AcDb::kTextVertMid, false},
    {"aligned", AcDb::kTextAlign, AcDb::kTextBase, false},
    {"fit", AcDb::kTextFit, AcDb::kTextBase, false},
};

using TextTest = DrawingFixture;

TEST_F(TextTest, JustificationChoosesThePointReadAndWritten) {
  const AcGePoint3d position(1, 2, 0);
  const AcGePoint3d alignment(20, 30, 0);
  const AcGeVector3d move(3, -4, 0);
  for (const Justification& j : kJustifications) {
    SCOPED_TRACE(j.name);
    const AcDbObjectId id = AddJustifiedText(j.horizontal, j.vertical, position, alignment);
    // The expected point comes from the stored entity and not from the arguments, so the test does
    // not depend on what the host makes of the two points when the text is added.
    const TextState before = ReadText(id);
    ASSERT_NE(before.position, before.alignment) << "the case cannot tell the two points apart";
    const AcGePoint3d expected = j.byInsertionPoint ? before.position : before.alignment;

    CDText text;
    bool read = false;
    bool written = false;
    Run([&] { read = text.ReadFrom(id); });
    ASSERT_TRUE(read);
    EXPECT_EQ(Show(text.m_position), Show(expected));
    EXPECT_EQ(text.m_id, id);
    EXPECT_EQ(text.m_text, "12.5");

    // Nothing has been changed yet, so neither point may move. A write that put the wrapper's
    // point into the wrong one of the two would show here.
    Run([&] { written = text.WriteBack(); });
    EXPECT_TRUE(written);
    const TextState unchanged = ReadText(id);
    EXPECT_EQ(Show(unchanged.position), Show(before.position)) << "written back unchanged";
    EXPECT_EQ(Show(unchanged.alignment), Show(before.alignment)) << "written back unchanged";

    // With the move (3,-4,0) an alignment point at (20,30,0) has to end at (23,26,0). Only the
    // point that the justification selects is checked after the move.
    text.m_position += move;
    Run([&] { written = text.WriteBack(); });
    EXPECT_TRUE(written);
    const TextState moved = ReadText(id);
    EXPECT_EQ(Show(j.byInsertionPoint ? moved.position : moved.alignment), Show(expected + move));
    // A fresh wrapper has no values left from the first read, so this shows that reading and
    // writing agree on the point.
    CDText again;
    Run([&] { read = again.ReadFrom(id); });
    EXPECT_TRUE(read);
    EXPECT_EQ(Show(again.m_position), Show(expected + move)) << "read after the move";
  }
}

// Here the constructor differs from ReadFrom: for a centred or right-justified text ReadFrom gives
// the alignment point, while the constructor gives the insertion point. Replacing one with the
// other would shift such texts.
TEST_F(TextTest, ConstructorFromAnIdTakesTheInsertionPointWhateverTheJustification) {
  for (const Justification& j : kJustifications) {
    SCOPED_TRACE(j.name);
    const AcDbObjectId id =
        AddJustifiedText(j.horizontal, j.vertical, AcGePoint3d(1, 2, 0), AcGePoint3d(20, 30, 0));
    const TextState state = ReadText(id);
    // The optional delays construction until emplace, so that the constructor opens the entity
    // inside the command started by Run.
    std::optional<CDText> text;
    Run([&] { text.emplace(id); });
    EXPECT_EQ(Show(text->m_position), Show(state.position));
    EXPECT_EQ(text->m_id, id);
    EXPECT_EQ(text->m_text, "12.5");
  }
}

// A constructor has no result to return, so a null m_id is how its caller learns that nothing was
// read. A null id, an entity of another class and an erased text all end that way.
TEST_F(TextTest, ConstructorFromAnIdThatIsNoTextStaysEmpty) {
  const AcDbObjectId line = AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
  const AcDbObjectId erased = AddText(AcGePoint3d(0, 0, 0), L"7");
  Erase(erased);
  for (const AcDbObjectId& id : {AcDbObjectId::kNull, line, erased}) {
    std::optional<CDText> text;
    Run([&] { text.emplace(id); });
    EXPECT_TRUE(text->m_id.isNull());
    EXPECT_EQ(text->m_text, "");
  }
}

// Characters the code page (GBK here) lacks survive a write that does not change the text.
TEST_F(TextTest, UnchangedContentIsNotWrittenThroughTheCodePage) {
  // The first three hold characters that a round trip through the code page would lose. The last
  // two, plain Chinese with digits and an empty string, have to survive as well.
  const wchar_t* contents[] = {L"\u00d812@200", L"5m\u00b2", L"\ud55c\uad6d 10",
                               L"\u957f\u5ea6 12.5", L""};
  for (const wchar_t* content : contents) {
    SCOPED_TRACE(WideToNarrow(content));
    const AcDbObjectId id = AddText(AcGePoint3d(5, 5, 0), content);
    CDText text;
    bool done = false;
    Run([&] { done = text.ReadFrom(id); });
    ASSERT_TRUE(done);
    // Only the position changes, so the entity has to take the new point while its wide string
    // stays exactly as it was, although m_text holds a narrow copy of it.
    text.m_position = AcGePoint3d(8, 9, 0);
    Run([&] { done = text.WriteBack(); });
    EXPECT_TRUE(done);
    const TextState moved = ReadText(id);
    EXPECT_EQ(moved.string, content);
    EXPECT_EQ(Show(moved.position), Show(AcGePoint3d(8, 9, 0)));
    // A second write of the same wrapper still leaves the content alone.
    Run([&] { done = text.WriteBack(); });
    EXPECT_EQ(ReadText(id).string, content);
  }
}

// The counterpart of the test above: once m_text differs from what was read, it replaces the whole
// content. An empty string clears the text, and "=1+1" is stored as typed and not evaluated.
TEST_F(TextTest, ChangedContentIsWritten) {
  struct Case {
    const wchar_t* before;
    std::u8string after;
    const wchar_t* written;
  } cases[] = {
      {L"\u00d812@200", u8"25", L"25"},
      {L"12.5", u8"长度 3.5", L"\u957f\u5ea6 3.5"},
      {L"12.5", u8"", L""},
      {L"", u8"=1+1", L"=1+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToNarrow(c.written));
    const AcDbObjectId id = AddText(AcGePoint3d(5, 5, 0), c.before);
    CDText text;
    bool done = false;
    Run([&] { done = text.ReadFrom(id); });
    ASSERT_TRUE(done);
    // SysText turns the UTF-8 literal into the narrow system text that m_text holds; the expected
    // wide string shows that the write converts it back.
    text.m_text = SysText(c.after);
    Run([&] { done = text.WriteBack(); });
    EXPECT_TRUE(done);
    EXPECT_EQ(ReadText(id).string, c.written);
  }
}

using LineTest = DrawingFixture;

// The midpoint is derived from the ends: (0,0,0) and (10,4,0) give (5,2,0), and after the write
// (2,2,0) and (4,8,0) give (3,5,0). The other rows cover a line of zero length and ends that lie
// far apart on both sides of zero.
TEST_F(LineTest, PositionIsTheMidpointAfterEveryReadAndWrite) {
  struct Case {
    AcGePoint3d start, end;
    AcGePoint3d movedStart, movedEnd;
    AcGePoint3d midpoint, movedMidpoint;
  } cases[] = {
      {{0, 0, 0}, {10, 4, 0}, {2, 2, 0}, {4, 8, 0}, {5, 2, 0}, {3, 5, 0}},
      {{-3, 7, 1}, {-3, -1, 3}, {1, 1, 1}, {1, 1, 1}, {-3, 3, 2}, {1, 1, 1}},
      {{0.1, 0.2, 0}, {0.1, 0.2, 0}, {-1e6, 0, 0}, {1e6, 0.5, 0}, {0.1, 0.2, 0}, {0, 0.25, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.start) + " " + Show(c.end));
    const AcDbObjectId id = AddLine(c.start, c.end);
    CLine line;
    bool done = false;
    Run([&] { done = line.ReadFrom(id); });
    ASSERT_TRUE(done);
    EXPECT_EQ(Show(line.m_start), Show(c.start));
    EXPECT_EQ(Show(line.m_end), Show(c.end));
    EXPECT_EQ(Show(line.m_position), Show(c.midpoint));

    // Only the ends are set and m_position is left at the old midpoint, so the value checked after
    // the write must have been computed by WriteBack.
    line.m_start = c.movedStart;
    line.m_end = c.movedEnd;
    Run([&] { done = line.WriteBack(); });
    EXPECT_TRUE(done);
    EXPECT_EQ(Show(line.m_position), Show(c.movedMidpoint));
    AcDbLine* entity = OpenForRead<AcDbLine>(id);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(Show(entity->startPoint()), Show(c.movedStart));
    EXPECT_EQ(Show(entity->endPoint()), Show(c.movedEnd));
    entity->close();
  }
}

using DotTest = DrawingFixture;

// A dot needs a closed polyline, exactly two vertices and at least one bulge that is not zero:
// bulges {0, 1} still pass, {0, 0} do not. In the flat arc row the chord is 2 long and the bulge
// 0.5, so the arc rises 0.5 above the chord. Its radius is (1 + 0.25) * 2 / (4 * 0.5) = 1.25 and
// its centre lies 1.25 - 0.5 = 0.75 from the chord.
TEST_F(DotTest, OnlyClosedTwoVertexPolylinesWithBulgesAreDots) {
  struct Case {
    const char* name;
    std::vector<AcGePoint2d> points;
    std::vector<double> bulges;
    bool closed;
    bool dot;
    AcGePoint3d centre;
    double radius;
  } cases[] = {
      {"donut", {{10, 22}, {10, 18}}, {1, 1}, true, true, {10, 20, 0}, 2},
      {"donut from the left", {{-1, 0}, {1, 0}}, {1, 1}, true, true, {0, 0, 0}, 1},
      {"clockwise donut", {{10, 22}, {10, 18}}, {-1, -1}, true, true, {10, 20, 0}, 2},
      {"flat first arc", {{0, 1}, {0, -1}}, {0.5, 0.5}, true, true, {0.75, 0, 0}, 1.25},
      {"straight first segment", {{4, 0}, {8, 0}}, {0, 1}, true, true, {6, 0, 0}, 2},
      {"three vertices", {{0, 1}, {0, -1}, {1, 0}}, {1, 1, 1}, true, false, {}, 0},
      {"open", {{10, 22}, {10, 18}}, {1, 1}, false, false, {}, 0},
      {"no bulges", {{10, 22}, {10, 18}}, {0, 0}, true, false, {}, 0},
      {"rectangle", {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {0, 0, 0, 0}, true, false, {}, 0},
      {"one vertex", {{3, 3}}, {1}, true, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AcDbObjectId id = AddPolyline(c.points, c.bulges, c.closed, 0.4, 0.4);
    AcDbPolyline* polyline = OpenForRead<AcDbPolyline>(id);
    ASSERT_NE(polyline, nullptr);
    // IsDot is asked directly and then through ReadFrom, and both have to give the same verdict.
    // The polyline is closed in between, before the command opens it again.
    EXPECT_EQ(IsDot(*polyline), c.dot);
    polyline->close();

    CDot dot;
    // No real radius is negative, so -1 still standing after a refused read proves that the
    // wrapper was not touched.
    dot.m_radius = -1;
    bool read = false;
    Run([&] { read = dot.ReadFrom(id); });
    EXPECT_EQ(read, c.dot);
    if (c.dot) {
      EXPECT_EQ(dot.m_id, id);
      EXPECT_NEAR(dot.m_position.x, c.centre.x, 1e-12);
      EXPECT_NEAR(dot.m_position.y, c.centre.y, 1e-12);
      EXPECT_NEAR(dot.m_radius, c.radius, 1e-12);
      EXPECT_EQ(dot.m_width, 0.4);
    } else {
      EXPECT_TRUE(dot.m_id.isNull());
      EXPECT_EQ(dot.m_radius, -1) << "a polyline that is no dot changed the wrapper";
    }
  }
}

// Whatever the first vertices were, the write puts them left and right of the centre, each with
// bulge 1 and one width for both ends. Centre (10,20) with radius 3 gives (7,20) and (13,20).
// Where the widths differ, as with 0.5 and 1.5, the start width is taken for the whole dot.
TEST_F(DotTest, WritingBackRebuildsTheDotAsTwoHalfCircles) {
  struct Case {
    const char* name;
    std::vector<AcGePoint2d> points;
    double startWidth, endWidth;
    double radius, width;  // set before writing; negative keeps what was read
    std::vector<AcGePoint2d> written;
    double writtenWidth;
  } cases[] = {
      {"unchanged", {{10, 22}, {10, 18}}, 1, 1, -1, -1, {{8, 20}, {12, 20}}, 1},
      {"start and end widths differ",
       {{10, 22}, {10, 18}},
       0.5,
       1.5,
       -1,
       -1,
       {{8, 20}, {12, 20}},
       0.5},
      {"already from the left", {{8, 20}, {12, 20}}, 0.3, 0.3, -1, -1, {{8, 20}, {12, 20}}, 0.3},
      {"from the right", {{12, 20}, {8, 20}}, 0.3, 0.3, -1, -1, {{8, 20}, {12, 20}}, 0.3},
      {"larger", {{10, 22}, {10, 18}}, 1, 1, 3, 0.2, {{7, 20}, {13, 20}}, 0.2},
      {"filled disc", {{10, 22}, {10, 18}}, 1, 1, 0.5, 1, {{9.5, 20}, {10.5, 20}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AcDbObjectId id = AddPolyline(c.points, {1, 1}, true, c.startWidth, c.endWidth);
    CDot dot;
    bool done = false;
    Run([&] { done = dot.ReadFrom(id); });
    ASSERT_TRUE(done);
    // In the filled disc row the radius is 0.5 and the width 1, so the band reaches 0.5 to either
    // side of its path, from the centre out to a radius of 1.
    if (c.radius >= 0) dot.m_radius = c.radius;
    if (c.width >= 0) dot.m_width = c.width;
    Run([&] { done = dot.WriteBack(); });
    EXPECT_TRUE(done);
    const PolylineState state = ReadPolyline(id);
    EXPECT_TRUE(state.closed);
    ASSERT_EQ(state.vertices.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(state.vertices[i].point.x, c.written[i].x, 1e-12) << "vertex " << i;
      EXPECT_NEAR(state.vertices[i].point.y, c.written[i].y, 1e-12) << "vertex " << i;
      // Bulges and widths are stored values and must match exactly; the points are computed from
      // centre and radius and get a small tolerance.
      EXPECT_EQ(state.vertices[i].bulge, 1.0) << "vertex " << i;
      EXPECT_EQ(state.vertices[i].startWidth, c.writtenWidth) << "vertex " << i;
      EXPECT_EQ(state.vertices[i].endWidth, c.writtenWidth) << "vertex " << i;
    }
    CDot again;
    Run([&] { done = again.ReadFrom(id); });
    ASSERT_TRUE(done);
    EXPECT_NEAR(again.m_position.x, 10, 1e-12) << "the centre stays";
    EXPECT_NEAR(again.m_position.y, 20, 1e-12) << "the centre stays";
  }
}

// A dot is rebuilt from its vertices, so whatever belongs to the polyline as a whole has to be
// carried over or left in place. The three rows set the elevation and the normal apart and
// together.
TEST_F(DotTest, RebuildingKeepsElevationLayerAndPlane) {
  struct Case {
    const char* name;
    AcGeVector3d normal;
    double elevation;
  } cases[] = {
      {"raised", AcGeVector3d(0, 0, 1), 3.0},
      {"mirrored", AcGeVector3d(0, 0, -1), 0.0},
      {"mirrored and raised", AcGeVector3d(0, 0, -1), -2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* polyline = new AcDbPolyline;
    polyline->setNormal(c.normal);
    polyline->setElevation(c.elevation);
    // Vertices lie in the polyline's own plane. With the normal (0,0,-1) that plane's x axis
    // points along the world's negative x, so -10 here is 10 in the world. A write that mixed the
    // two systems would move the centre.
    polyline->addVertexAt(0, AcGePoint2d(-10, 22), 1.0, 1.0, 1.0);
    polyline->addVertexAt(1, AcGePoint2d(-10, 18), 1.0, 1.0, 1.0);
    polyline->setClosed(true);
    const AcDbObjectId id = Append(polyline);
    // The helper serves only to give the dot a layer to keep. That layer has to be unlocked again
    // below, or WriteBack could not open the dot for writing.
    PutOnLockedLayer(id);
    const AcDbObjectId layer = ReadPolyline(id).layer;
    AcDbLayerTableRecord* record = nullptr;
    ASSERT_EQ(acdbOpenObject(record, layer, AcDb::kForWrite), Acad::eOk);
    record->setIsLocked(false);
    record->close();

    CDot dot;
    bool done = false;
    Run([&] { done = dot.ReadFrom(id); });
    ASSERT_TRUE(done);
    const AcGePoint3d centre = dot.m_position;
    Run([&] { done = dot.WriteBack(); });
    EXPECT_TRUE(done);
    const PolylineState state = ReadPolyline(id);
    EXPECT_EQ(state.elevation, c.elevation);
    EXPECT_EQ(state.layer, layer);
    CDot again;
    Run([&] { done = again.ReadFrom(id); });
    ASSERT_TRUE(done);
    // The distance is taken in three dimensions, so a change of height counts as well as a shift
    // within the plane.
    EXPECT_NEAR(again.m_position.distanceTo(centre), 0.0, 1e-12)
        << Show(centre) << " became " << Show(again.m_position);
    EXPECT_EQ(again.m_radius, 2.0);
  }
}

using BlockTest = DrawingFixture;

// Rotation and scale are given values other than the defaults, so that a write which reset them
// would be noticed.
TEST_F(BlockTest, PositionIsTheInsertionPointAndWritingLeavesRotationAndScale) {
  const AcDbObjectId id = AddBlockReference(AcGePoint3d(4, 5, 6));
  {
    AcDbBlockReference* block = nullptr;
    ASSERT_EQ(acdbOpenObject(block, id, AcDb::kForWrite), Acad::eOk);
    block->setRotation(0.5);
    block->setScaleFactors(AcGeScale3d(2, 3, 1));
    block->close();
  }
  CBlock wrapper;
  bool done = false;
  Run([&] { done = wrapper.ReadFrom(id); });
  ASSERT_TRUE(done);
  EXPECT_EQ(Show(wrapper.m_position), Show(AcGePoint3d(4, 5, 6)));
  wrapper.m_position = AcGePoint3d(-1, 2, 0);
  Run([&] { done = wrapper.WriteBack(); });
  EXPECT_TRUE(done);
  AcDbBlockReference* block = OpenForRead<AcDbBlockReference>(id);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Show(block->position()), Show(AcGePoint3d(-1, 2, 0)));
  EXPECT_EQ(block->rotation(), 0.5);
  EXPECT_EQ(block->scaleFactors(), AcGeScale3d(2, 3, 1));
  block->close();
}

// What every kind does with entities it cannot read or write.
template <class Wrapper>
struct Kind;

// Each Kind supplies the failure tests with the same four functions: Add makes an entity the
// wrapper can read, AddOther one of a class it refuses, Change alters the wrapper without touching
// the drawing, and State gives the entity's stored values as text for comparing before and after.
template <>
struct Kind<CDText> {
  static AcDbObjectId Add(DrawingFixture& f) { return f.AddText(AcGePoint3d(1, 1, 0), L"3"); }
  static AcDbObjectId AddOther(DrawingFixture& f) {
    return f.AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  }
  static void Change(CDText& w) {
    w.m_position = AcGePoint3d(50, 50, 0);
    w.m_text = "9";
  }
  static std::string State(AcDbObjectId id) {
    const TextState s = ReadText(id);
    return Show(s.position) + WideToNarrow(s.string);
  }
};

template <>
struct Kind<CLine> {
  static AcDbObjectId Add(DrawingFixture& f) {
    return f.AddLine(AcGePoint3d(0, 0, 0), AcGePoint3d(2, 2, 0));
  }
  static AcDbObjectId AddOther(DrawingFixture& f) { return f.AddText(AcGePoint3d(1, 1, 0), L"3"); }
  // Moves an end and not m_position, because a line's position follows from its ends.
  static void Change(CLine& w) { w.m_end = AcGePoint3d(50, 50, 0); }
  static std::string State(AcDbObjectId id) {
    AcDbLine* line = OpenForRead<AcDbLine>(id);
    if (line == nullptr) return "";
    const std::string state = Show(line->startPoint()) + Show(line->endPoint());
    line->close();
    return state;
  }
};

template <>
struct Kind<CDot> {
  static AcDbObjectId Add(DrawingFixture& f) { return f.AddDot(AcGePoint2d(0, 0), 1, 0.5); }
  // A block reference is refused for its class alone; polylines that are no dots are covered by
  // DotTest.
  static AcDbObjectId AddOther(DrawingFixture& f) {
    return f.AddBlockReference(AcGePoint3d(0, 0, 0));
  }
  static void Change(CDot& w) { w.m_radius = 7; }
  // The start width goes into the unused z place, so one string per vertex covers place and width.
  // Changing the radius to 7 would move both vertices and so alter the result.
  static std::string State(AcDbObjectId id) {
    std::string state;
    for (const Vertex& v : ReadPolyline(id).vertices)
      state += Show(AcGePoint3d(v.point.x, v.point.y, v.startWidth));
    return state;
  }
};

template <>
struct Kind<CBlock> {
  static AcDbObjectId Add(DrawingFixture& f) { return f.AddBlockReference(AcGePoint3d(1, 2, 0)); }
  static AcDbObjectId AddOther(DrawingFixture& f) { return f.AddDot(AcGePoint2d(0, 0), 1, 0.5); }
  static void Change(CBlock& w) { w.m_position = AcGePoint3d(50, 50, 0); }
  static std::string State(AcDbObjectId id) {
    AcDbBlockReference* block = OpenForRead<AcDbBlockReference>(id);
    if (block == nullptr) return "";
    const std::string state = Show(block->position());
    block->close();
    return state;
  }
};

template <class Wrapper>
class FailureTest : public DrawingFixture {};

using Kinds = testing::Types<CDText, CLine, CDot, CBlock>;
// Must come before the typed tests. Each of them runs once for each wrapper type, and reaches the
// fixture's members through "this" because the base class depends on the type parameter.
TYPED_TEST_SUITE(FailureTest, Kinds);

TYPED_TEST(FailureTest, NullIdsFailWithoutOpeningAnything) {
  TypeParam wrapper;
  // Both results start as true, so a call that never assigned them could not pass for a failure.
  // The wrapper is new, which makes WriteBack work on a null id too.
  bool read = true;
  bool written = true;
  this->Run([&] {
    read = wrapper.ReadFrom(AcDbObjectId::kNull);
    written = wrapper.WriteBack();
  });
  EXPECT_FALSE(read);
  EXPECT_FALSE(written);
  EXPECT_TRUE(wrapper.m_id.isNull());
}

// A refused read must not leave a mixture, such as the new id with the old position. The wrapper
// first holds a real entity, so that there is something to lose.
TYPED_TEST(FailureTest, AFailedReadLeavesTheWrapperAsItWas) {
  const AcDbObjectId own = Kind<TypeParam>::Add(*this);
  const AcDbObjectId other = Kind<TypeParam>::AddOther(*this);
  const AcDbObjectId erased = Kind<TypeParam>::Add(*this);
  this->Erase(erased);
  TypeParam wrapper;
  bool read = false;
  this->Run([&] { read = wrapper.ReadFrom(own); });
  ASSERT_TRUE(read);
  const AcGePoint3d position = wrapper.m_position;
  for (const AcDbObjectId& id : {other, erased}) {
    this->Run([&] { read = wrapper.ReadFrom(id); });
    EXPECT_FALSE(read) << (id == other ? "other class" : "erased");
    EXPECT_EQ(wrapper.m_id, own);
    EXPECT_EQ(Show(wrapper.m_position), Show(position));
  }
}

TYPED_TEST(FailureTest, EntitiesThatCannotBeOpenedForWriteStayAsTheyWere) {
  const AcDbObjectId locked = Kind<TypeParam>::Add(*this);
  const AcDbObjectId erased = Kind<TypeParam>::Add(*this);
  this->PutOnLockedLayer(locked);
  for (const AcDbObjectId& id : {locked, erased}) {
    SCOPED_TRACE(id == locked ? "locked" : "erased");
    TypeParam wrapper;
    bool done = false;
    this->Run([&] { done = wrapper.ReadFrom(id); });
    ASSERT_TRUE(done) << "an entity on a locked layer can be read";
    // The erasing waits until the wrapper has read the entity, since ReadFrom would refuse an
    // erased one and WriteBack would then be tried with a null id.
    if (id == erased) this->Erase(erased);
    // State opens the entity for reading, and for an erased one OpenForRead would record a
    // failure, so only the locked entity is compared.
    const std::string before = id == locked ? Kind<TypeParam>::State(id) : std::string();
    // Without a changed value a write that got through the lock would store what was already there
    // and go unnoticed.
    Kind<TypeParam>::Change(wrapper);
    this->Run([&] { done = wrapper.WriteBack(); });
    EXPECT_FALSE(done);
    if (id == locked) {
      EXPECT_EQ(Kind<TypeParam>::State(id), before);
    }
  }
}

}  // namespace
