/*
 * Checks what entities send to AcGiWorldDraw, and that drawing a deeply nested block stops within
 * a budget. The object handed to worldDraw is both the draw context and its own geometry, so
 * primitives and nested drawables, which come back through draw(), end up in one place. One such
 * class keeps a line of text per primitive to compare with the expected ones, the other counts
 * calls.
 */
#include <cmath>
#include <string>
#include <vector>

#include "tests/cad/db/DbFixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Records what entities draw, one line of text per primitive.
class Recorder : public AcGiWorldDraw, public AcGiWorldGeometry {
 public:
  AcGiWorldGeometry& geometry() const override { return const_cast<Recorder&>(*this); }

  Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* pts, const AcGeVector3d*) override {
    std::string line = "polyline";
    for (Adesk::UInt32 i = 0; i < n; ++i) line += " " + Point(pts[i]);
    m_lines.push_back(line);
    return true;
  }
  Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                             const AcGeVector3d& start, double sweep) override {
    // The start vector's length is dropped here, while text() records its direction as it comes,
    // so a scale of 2 shows there as "dir 0,2".
    const AcGeVector3d s = start.normal();
    // Multiplying by normal.z makes the sign mean the turn seen from above: a negative sweep about
    // +z and a positive one about -z both read as clockwise.
    m_lines.push_back("arc " + Point(center) + " r" + Num(radius) + " from " + Num(s.x) + "," +
                      Num(s.y) + " sweep " + Num(sweep * normal.z * 180 / kPi));
    return true;
  }
  Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d&,
                      const AcGeVector3d& direction, double height, double width, double,
                      const ACHAR* msg) override {
    m_lines.push_back("text " + Point(position) + " dir " + Num(direction.x) + "," +
                      Num(direction.y) + " h" + Num(height) + " w" + Num(width) + " " +
                      std::to_string(std::wcslen(msg)) + " chars");
    return true;
  }
  Adesk::Boolean draw(AcGiDrawable* drawable) override { return drawable->worldDraw(this); }

  const std::vector<std::string>& Lines() const { return m_lines; }

 private:
  // Values under 1e-9 become plain 0, since cos(pi / 2) comes out near 6e-17 and a negative zero
  // would print as "-0".
  static std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return buf;
  }
  static std::string Point(const AcGePoint3d& p) {
    return "(" + Num(p.x) + "," + Num(p.y) + "," + Num(p.z) + ")";
  }
  std::vector<std::string> m_lines;
};

class WorldDraw : public DbFixture {};

TEST_F(WorldDraw, EachEntityDrawsItsGeometryInWorldCoordinates) {
  // The block's base point is (1,1,0), so what lies there lands on the insertion point. The line's
  // end (3,1) is (2,0) from the base, (4,0) after scaling by 2, (0,4) after the quarter turn and
  // (10,14) once moved by (10,10).
  const AcDbObjectId block = AddBlock(L"B", AcGePoint3d(1, 1, 0));
  Add(new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(3, 1, 0)), block);
  auto* inner = new AcDbText(AcGePoint3d(1, 1, 0), L"ab");
  Add(inner, block);
  const AcDbObjectId self = AddBlock(L"SELF");
  // The reference to its own block sits at x = 1, so a second round would add a line from (1,0,0).
  Add(new AcDbBlockReference(AcGePoint3d(1, 0, 0), self), self);
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 1, 0)), self);

  auto* donut = new AcDbPolyline;
  // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle
  // counterclockwise. Between (4,5) and (6,5) that gives centre (5,5) and radius 1.
  donut->addVertexAt(0, AcGePoint2d(4, 5), 1.0, 0.5, 0.5);
  donut->addVertexAt(1, AcGePoint2d(6, 5), 1.0, 0.5, 0.5);
  donut->setClosed(true);
  auto* chain = new AcDbPolyline;
  chain->addVertexAt(0, AcGePoint2d(0, 0));
  chain->addVertexAt(1, AcGePoint2d(1, 0));
  // The negative bulge turns the last segment clockwise from (1,1) to (1,3); the two straight
  // segments before it are expected as one polyline.
  chain->addVertexAt(2, AcGePoint2d(1, 1), -1.0);
  chain->addVertexAt(3, AcGePoint2d(1, 3));
  chain->setElevation(2);
  auto* ref = new AcDbBlockReference(AcGePoint3d(10, 10, 0), block);
  ref->setScaleFactors(AcGeScale3d(2));
  ref->setRotation(kPi / 2);
  auto* text = new AcDbText(AcGePoint3d(1, 2, 0), L"12.5");
  text->setHeight(2.5);
  text->setWidthFactor(0.8);
  text->setRotation(kPi / 2);

  struct Case {
    const char* name;
    AcDbEntity* entity;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {"line",
       new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 5)),
       {"polyline (0,0,0) (3,4,5)"}},
      {"text", text, {"text (1,2,0) dir 0,1 h2.5 w0.8 4 chars"}},
      {"donut: two half circles",
       donut,
       {"arc (5,5,0) r1 from -1,0 sweep 180", "arc (5,5,0) r1 from 1,0 sweep 180"}},
      {"straight runs and a clockwise arc at the elevation",
       chain,
       {"polyline (0,0,2) (1,0,2) (1,1,2)", "arc (1,2,2) r1 from 0,-1 sweep -180"}},
      {"block reference: contents moved, scaled and turned",
       ref,
       {"polyline (10,10,0) (10,14,0)", "text (10,10,0) dir 0,2 h2 w1 2 chars"}},
      {"a block that holds itself is drawn once",
       new AcDbBlockReference(AcGePoint3d(0, 0, 0), self),
       {"polyline (0,0,0) (0,1,0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    EXPECT_TRUE(c.entity->worldDraw(&recorder));
    EXPECT_EQ(recorder.Lines(), c.drawn);
    // The case's entity was not added to a database, so the test still owns it.
    delete c.entity;
  }
}

// Counts what is drawn.
class Counter : public AcGiWorldDraw, public AcGiWorldGeometry {
 public:
  AcGiWorldGeometry& geometry() const override { return const_cast<Counter&>(*this); }
  Adesk::Boolean polyline(Adesk::UInt32, const AcGePoint3d*, const AcGeVector3d*) override {
    ++count;
    return true;
  }
  Adesk::Boolean circularArc(const AcGePoint3d&, double, const AcGeVector3d&, const AcGeVector3d&,
                             double) override {
    ++count;
    return true;
  }
  Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, double, double,
                      double, const ACHAR*) override {
    ++count;
    return true;
  }
  Adesk::Boolean draw(AcGiDrawable* drawable) override { return drawable->worldDraw(this); }
  long count = 0;
};

TEST_F(WorldDraw, ABlockUsedManyTimesOverIsDrawnWithinABudget) {
  // Level 0 holds one line; each level above holds ten references to the one below, so a
  // reference to level 7 stands for 10^7 lines.
  AcDbObjectId level = AddBlock(L"L0");
  Add(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), level);
  for (int i = 1; i <= 7; ++i) {
    const AcDbObjectId up = AddBlock((L"L" + std::to_wstring(i)).c_str());
    // The ten references stand at y = 0 to 9, so each level adds 9 to the block's height.
    for (int k = 0; k < 10; ++k) Add(new AcDbBlockReference(AcGePoint3d(0, k, 0), level), up);
    level = up;
  }
  AcDbBlockReference top(AcGePoint3d(0, 0, 0), level);
  Counter counter;
  // Stopping at the budget is not a failure: the call still returns true and something has been
  // drawn.
  EXPECT_TRUE(top.worldDraw(&counter));
  EXPECT_GT(counter.count, 0);
  EXPECT_LE(counter.count, 1000000);
  AcDbExtents ext;
  // The extents have to be complete even though the drawing is cut short.
  ASSERT_EQ(top.getGeomExtents(ext), Acad::eOk);
  EXPECT_EQ(ext.minPoint(), AcGePoint3d(0, 0, 0));
  EXPECT_EQ(ext.maxPoint(), AcGePoint3d(1, 63, 0)) << "nine steps of one at each of seven levels";
}

}  // namespace
