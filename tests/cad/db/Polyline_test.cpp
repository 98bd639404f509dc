/*
 * Builds small polylines in memory and checks their arc geometry, the refusal of bad indexes and
 * values, reset, and the step from plane to world coordinates. TwoVertex gives the first three
 * tests a polyline from (0, 0) to (2, 0), which they delete themselves because no database takes
 * it over. Results come back through output arguments, with a status that says whether they were
 * filled in.
 */
#include <cmath>

#include <gtest/gtest.h>
#include "cad/sdk/AcDb.h"

namespace {

constexpr double kTol = 1e-9;

// b0 bends the segment from vertex 0 to vertex 1, b1 the closing segment back to vertex 0. The
// start and end widths at vertex 0 differ, so that swapping them would show.
AcDbPolyline* TwoVertex(double b0, double b1, bool closed) {
  auto* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0), b0, 0.2, 0.3);
  pl->addVertexAt(1, AcGePoint2d(2, 0), b1, 0.4, 0.4);
  pl->setClosed(closed);
  return pl;
}

TEST(Polyline, ArcOfASegmentHasTheBulgesCentreAndRadius) {
  struct Case {
    const char* name;
    double bulge;
    double cx, cy, radius;
    double normalZ;  // the arc runs counter-clockwise about its normal
  };
  // A bulge is the tangent of a quarter of the arc's angle. For 0.5 on a chord of 2 the rise is
  // 0.5 * 1 = 0.5, the radius (1 + 0.25) / (2 * 0.5) = 1.25, and the centre lies 1.25 - 0.5 = 0.75
  // off the chord. A negative bulge mirrors the centre and flips the normal.
  const Case cases[] = {
      {"half circle counter-clockwise", 1.0, 1, 0, 1, 1},
      {"half circle clockwise", -1.0, 1, 0, 1, -1},
      {"shallow arc", 0.5, 1, 0.75, 1.25, 1},
      {"shallow clockwise arc", -0.5, 1, -0.75, 1.25, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbPolyline* pl = TwoVertex(c.bulge, 0.0, false);
    AcGeCircArc3d arc;
    ASSERT_EQ(pl->getArcSegAt(0, arc), Acad::eOk);
    EXPECT_NEAR(arc.center().x, c.cx, kTol);
    EXPECT_NEAR(arc.center().y, c.cy, kTol);
    EXPECT_NEAR(arc.radius(), c.radius, kTol);
    EXPECT_NEAR(arc.normal().z, c.normalZ, kTol);
    EXPECT_TRUE(arc.startPoint().isEqualTo(AcGePoint3d(0, 0, 0), AcGeTol()))
        << "starts at vertex 0";
    AcGeTol tol;
    tol.setEqualPoint(1e-9);
    EXPECT_TRUE(arc.endPoint().isEqualTo(AcGePoint3d(2, 0, 0), tol)) << "ends at vertex 1";
    delete pl;
  }
}

TEST(Polyline, SegmentKindsAndIndexChecks) {
  AcDbPolyline* pl = TwoVertex(0.0, 1.0, true);
  // The radius of 3 is a marker that shows whether a refused call wrote to the arc.
  AcGeCircArc3d arc(AcGePoint3d(9, 9, 9), AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 3, 0, 1);
  EXPECT_EQ(pl->segType(0), AcDbPolyline::kLine);
  EXPECT_EQ(pl->segType(1), AcDbPolyline::kArc) << "the closing segment";
  EXPECT_EQ(pl->getArcSegAt(0, arc), Acad::eNotApplicable);
  EXPECT_EQ(arc.radius(), 3) << "a straight segment leaves the arc alone";
  ASSERT_EQ(pl->getArcSegAt(1, arc), Acad::eOk);
  EXPECT_NEAR(arc.center().x, 1, kTol);
  // Two vertices give the indexes 0 and 1, also when the polyline is closed.
  EXPECT_EQ(pl->getArcSegAt(2, arc), Acad::eInvalidIndex);
  double s = -1, e = -1;
  ASSERT_EQ(pl->getWidthsAt(0, s, e), Acad::eOk);
  EXPECT_EQ(s, 0.2);
  EXPECT_EQ(e, 0.3);
  EXPECT_EQ(pl->getWidthsAt(2, s, e), Acad::eInvalidIndex);
  EXPECT_EQ(pl->setWidthsAt(0, -1, 0), Acad::eInvalidInput);
  EXPECT_EQ(pl->addVertexAt(5, AcGePoint2d(0, 0)), Acad::eInvalidIndex);
  EXPECT_EQ(pl->addVertexAt(0, AcGePoint2d(NAN, 0)), Acad::eInvalidInput);
  EXPECT_EQ(pl->numVerts(), 2u);
  delete pl;
}

TEST(Polyline, ResetAndRebuildAsADot) {
  AcDbPolyline* pl = TwoVertex(0.3, 0.0, false);
  pl->setElevation(4);
  ASSERT_EQ(pl->reset(false, 0), Acad::eOk);
  EXPECT_EQ(pl->numVerts(), 0u);
  // Two half circles, out to (6, 5) and back, make a circle of radius 1 about (5, 5). All widths
  // are equal, so a constant width exists.
  pl->addVertexAt(0, AcGePoint2d(4, 5), 1.0, 0.5, 0.5);
  pl->addVertexAt(1, AcGePoint2d(6, 5), 1.0, 0.5, 0.5);
  pl->setClosed(true);
  EXPECT_TRUE(pl->isClosed());
  EXPECT_TRUE(pl->hasBulges());
  EXPECT_EQ(pl->elevation(), 4) << "reset keeps the polyline's own properties";
  double w = 0;
  EXPECT_EQ(pl->getConstantWidth(w), Acad::eOk);
  EXPECT_EQ(w, 0.5);
  AcGeCircArc3d arc;
  ASSERT_EQ(pl->getArcSegAt(0, arc), Acad::eOk);
  EXPECT_NEAR(arc.center().x, 5, kTol);
  EXPECT_NEAR(arc.center().y, 5, kTol);
  EXPECT_NEAR(arc.center().z, 4, kTol);
  EXPECT_NEAR(arc.radius(), 1, kTol);
  ASSERT_EQ(pl->reset(true, 1), Acad::eOk);
  EXPECT_EQ(pl->numVerts(), 1u);
  delete pl;
}

TEST(Polyline, VerticesInWorldCoordinatesFollowTheNormal) {
  struct Case {
    const char* name;
    AcGeVector3d normal;
    double elevation;
    AcGePoint3d world;
  };
  // With the normal pointing down, the plane's X axis is Y cross normal = (-1, 0, 0) and its Y
  // axis stays, so (2, 3) at elevation 4 lands at (-2, 3, -4).
  const Case cases[] = {
      {"plan", AcGeVector3d(0, 0, 1), 4, AcGePoint3d(2, 3, 4)},
      {"seen from below", AcGeVector3d(0, 0, -1), 4, AcGePoint3d(-2, 3, -4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbPolyline pl;
    pl.addVertexAt(0, AcGePoint2d(2, 3));
    pl.setNormal(c.normal);
    pl.setElevation(c.elevation);
    AcGePoint3d p;
    ASSERT_EQ(pl.getPointAt(0, p), Acad::eOk);
    EXPECT_NEAR(p.x, c.world.x, kTol);
    EXPECT_NEAR(p.y, c.world.y, kTol);
    EXPECT_NEAR(p.z, c.world.z, kTol);
  }
}

}  // namespace
