/*
 * Stores a flat polyline as 2D vertices in its own plane, which the normal and elevation place in
 * the world. Each vertex carries the bulge and widths of the segment that starts at it, and a
 * closed polyline has one more segment, from the last vertex back to the first. Segments are
 * classified first, and only those found to be arcs are turned into centre, radius and angles.
 * Extents, drawing and arc queries all build on that and on the plane's matrix.
 */
#include "cad/sdk/AcDbPolyline.h"

#include <algorithm>
#include <cmath>

#include "cad/db/Extrusion.h"
#include "cad/db/Stub.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// NaN fails the first comparison and infinity the second test; zero is a valid width.
bool IsWidth(double w) { return w >= 0.0 && std::isfinite(w); }

// The arc of one bulged segment in the polyline's own plane.
struct PlaneArc {
  AcGePoint2d center;
  double radius;
  double startAngle;  // of the segment's start point, counter-clockwise from x
  double sweep;       // signed: negative runs clockwise
};

// The bulge is the tangent of a quarter of the sweep, positive for counter-clockwise. It must not
// be zero and the points must differ, which callers ensure by asking segType for kArc first.
PlaneArc ArcOfSegment(const AcGePoint2d& p1, const AcGePoint2d& p2, double bulge) {
  const AcGeVector2d chord = p2 - p1;
  const AcGeVector2d left(-chord.y, chord.x);
  const AcGePoint2d mid(p1.x + chord.x / 2, p1.y + chord.y / 2);
  // Distance of the centre from the chord's middle, in chord lengths to the left. From (0,0) to
  // (2,0) with bulge 0.5, k is (2 - 0.5) / 4 = 0.375, so the centre is (1, 0.75), the radius 1.25
  // and the sweep about 1.855 radians. Bulge 1 gives k = 0, a half circle centred on the chord.
  const double k = (1.0 / bulge - bulge) / 4.0;
  const AcGePoint2d center = mid + left * k;
  return {center, center.distanceTo(p1), std::atan2(p1.y - center.y, p1.x - center.x),
          4.0 * std::atan(bulge)};
}

}  // namespace

CAD_DB_DEFINE_CLASS(AcDbPolyline, AcDbCurve, L"LWPOLYLINE")
CAD_DB_DEFINE_COPY(AcDbPolyline)

AcDbPolyline::AcDbPolyline() = default;
AcDbPolyline::AcDbPolyline(unsigned int num) { m_vertices.reserve(num); }
AcDbPolyline::~AcDbPolyline() = default;

// Four vertices make three segments when open and four when closed. Fewer than two make none, even
// when closed.
unsigned int AcDbPolyline::numSegments() const {
  const unsigned int n = numVerts();
  if (n < 2) return 0;
  return m_closed ? n : n - 1;
}

Acad::ErrorStatus AcDbPolyline::setClosed(bool closed) {
  CAD_DB_CHECK_WRITE();
  if (m_closed != closed) noteChanged(kShapeChanged);
  m_closed = closed;
  return Acad::eOk;
}

bool AcDbPolyline::hasBulges() const {
  return std::any_of(m_vertices.begin(), m_vertices.end(),
                     [](const Vertex& v) { return v.bulge != 0.0; });
}

bool AcDbPolyline::hasWidth() const {
  return std::any_of(m_vertices.begin(), m_vertices.end(),
                     [](const Vertex& v) { return v.startWidth != 0.0 || v.endWidth != 0.0; });
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint2d& pt) const {
  if (index >= numVerts()) return Acad::eInvalidIndex;
  pt = m_vertices[index].point;
  return Acad::eOk;
}

// The 3D overload returns world coordinates, with normal and elevation applied, while the 2D one
// returns the stored point in the polyline's plane.
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint3d& pt) const {
  if (index >= numVerts()) return Acad::eInvalidIndex;
  const AcGePoint2d p = m_vertices[index].point;
  pt = ecsToWorld() * AcGePoint3d(p.x, p.y, 0.0);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int index, const AcGePoint2d& pt) {
  if (index >= numVerts()) return Acad::eInvalidIndex;
  if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (!(m_vertices[index].point == pt)) noteChanged(kShapeChanged);
  m_vertices[index].point = pt;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const {
  if (index >= numVerts()) return Acad::eInvalidIndex;
  bulge = m_vertices[index].bulge;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int index, double bulge) {
  if (index >= numVerts()) return Acad::eInvalidIndex;
  if (!std::isfinite(bulge)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_vertices[index].bulge != bulge) noteChanged(kShapeChanged);
  m_vertices[index].bulge = bulge;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int index, double& startWidth,
                                            double& endWidth) const {
  if (index >= numVerts()) return Acad::eInvalidIndex;
  startWidth = m_vertices[index].startWidth;
  endWidth = m_vertices[index].endWidth;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int index, double startWidth,
                                            double endWidth) {
  if (index >= numVerts()) return Acad::eInvalidIndex;
  if (!IsWidth(startWidth) || !IsWidth(endWidth)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_vertices[index].startWidth != startWidth || m_vertices[index].endWidth != endWidth)
    noteChanged(kShapeChanged);
  m_vertices[index].startWidth = startWidth;
  m_vertices[index].endWidth = endWidth;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& width) const {
  width = 0.0;
  if (m_vertices.empty()) return Acad::eOk;
  const double w = m_vertices.front().startWidth;
  for (const Vertex& v : m_vertices) {
    // One differing width is enough to fail, and width then stays at the 0.0 set above. An empty
    // polyline succeeds with 0.
    if (v.startWidth != w || v.endWidth != w) return Acad::eNotApplicable;
  }
  width = w;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setConstantWidth(double width) {
  if (!IsWidth(width)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  for (Vertex& v : m_vertices) {
    if (v.startWidth != width || v.endWidth != width) noteChanged(kShapeChanged);
    v.startWidth = v.endWidth = width;
  }
  return Acad::eOk;
}

AcDbPolyline::SegType AcDbPolyline::segType(unsigned int index) const {
  const unsigned int n = numVerts();
  if (n == 0) return kEmpty;
  if (n == 1) return kPoint;
  if (index >= numSegments()) return kEmpty;
  const Vertex& a = m_vertices[index];
  // The modulus joins the closing segment to the first vertex: with four vertices, segment 3 runs
  // from vertex 3 to vertex 0.
  const Vertex& b = m_vertices[(index + 1) % n];
  // Tested before the bulge, so a bulged segment between equal points is not taken for an arc; its
  // chord has no length to build a circle on.
  if (a.point == b.point) return kCoincident;
  return a.bulge != 0.0 ? kArc : kLine;
}

Acad::ErrorStatus AcDbPolyline::getArcSegAt(unsigned int index, AcGeCircArc3d& arc) const {
  if (index >= numSegments()) return Acad::eInvalidIndex;
  if (segType(index) != kArc) return Acad::eNotApplicable;
  const Vertex& a = m_vertices[index];
  const Vertex& b = m_vertices[(index + 1) % numVerts()];
  const PlaneArc pa = ArcOfSegment(a.point, b.point, a.bulge);
  const AcGeMatrix3d toWorld = ecsToWorld();
  const AcGePoint3d center = toWorld * AcGePoint3d(pa.center.x, pa.center.y, 0.0);
  const AcGeVector3d ref =
      toWorld.transformVector(AcGeVector3d(std::cos(pa.startAngle), std::sin(pa.startAngle), 0.0));
  // A clockwise arc is a counter-clockwise one about the reversed normal.
  const AcGeVector3d normal = pa.sweep > 0.0 ? m_normal : -m_normal;
  // The reference vector points from the centre to the segment's start, so the arc's angles run
  // from 0 to the size of the sweep.
  arc.set(center, normal, ref, pa.radius, 0.0, std::fabs(pa.sweep));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge,
                                            double startWidth, double endWidth) {
  if (index > numVerts()) return Acad::eInvalidIndex;
  if (!std::isfinite(pt.x) || !std::isfinite(pt.y) || !std::isfinite(bulge) ||
      !std::isfinite(startWidth) || !std::isfinite(endWidth)) {
    return Acad::eInvalidInput;
  }
  CAD_DB_CHECK_WRITE();
  noteChanged(kShapeChanged);
  // A negative width asks for the polyline's constant width. If every vertex has width 2, passing
  // -1 gives the new one 2 as well; with mixed widths, or no vertices yet, it gets 0.
  double constant = 0.0;
  if (getConstantWidth(constant) != Acad::eOk) constant = 0.0;
  // An index equal to the vertex count appends. The segment before the new vertex keeps its bulge
  // but now ends at the new point, so a curved one changes shape.
  m_vertices.insert(m_vertices.begin() + index,
                    Vertex{pt, bulge, startWidth < 0.0 ? constant : startWidth,
                           endWidth < 0.0 ? constant : endWidth});
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index) {
  if (index >= numVerts()) return Acad::eInvalidIndex;
  CAD_DB_CHECK_WRITE();
  noteChanged(kShapeChanged);
  // The vertex takes its bulge and widths with it. After removing vertex 1, the segment from
  // vertex 0 runs to the old vertex 2 with vertex 0's bulge.
  m_vertices.erase(m_vertices.begin() + index);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::reset(bool reuse, unsigned int numVerts) {
  CAD_DB_CHECK_WRITE();
  // A change is noted only if vertices are dropped: any at all without reuse, or those beyond
  // numVerts with it. Five vertices with reuse and numVerts 3 keep the first three.
  if (!reuse ? !m_vertices.empty() : numVerts < m_vertices.size()) noteChanged(kShapeChanged);
  if (!reuse) {
    m_vertices.clear();
    m_vertices.reserve(numVerts);
  } else if (numVerts < m_vertices.size()) {
    m_vertices.resize(numVerts);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setElevation(double elevation) {
  if (!std::isfinite(elevation)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_elevation != elevation) noteChanged(kShapeChanged);
  m_elevation = elevation;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setNormal(const AcGeVector3d& normal) {
  if (!cad::db::IsUsableNormal(normal)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (!(m_normal == normal.normal())) noteChanged(kShapeChanged);
  // Kept at unit length, because ecsToWorld multiplies it by the elevation and compares its
  // components with a fixed threshold.
  m_normal = normal.normal();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setThickness(double thickness) {
  if (!std::isfinite(thickness)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_thickness != thickness) noteChanged(kShapeChanged);
  m_thickness = thickness;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setPlinegen(bool plinegen) {
  CAD_DB_CHECK_WRITE();
  if (m_plinegen != plinegen) noteChanged(kShapeChanged);
  m_plinegen = plinegen;
  return Acad::eOk;
}

AcGeMatrix3d AcDbPolyline::ecsToWorld() const {
  const AcGeVector3d n = m_normal;
  // The arbitrary-axis rule of DXF files.
  constexpr double kNear = 1.0 / 64.0;
  // Close to the world Z axis the product with Z would nearly vanish, so Y is used instead. Normal
  // (0,0,1) gives x axis (1,0,0) and y axis (0,1,0), so the plane matches the world; normal
  // (1,0,0) gives x axis (0,1,0) and y axis (0,0,1).
  const AcGeVector3d ax = (std::fabs(n.x) < kNear && std::fabs(n.y) < kNear)
                              ? AcGeVector3d::kYAxis.crossProduct(n).normal()
                              : AcGeVector3d::kZAxis.crossProduct(n).normal();
  const AcGeVector3d ay = n.crossProduct(ax).normal();
  return AcGeMatrix3d::alignCoordSys(AcGePoint3d::kOrigin + n * m_elevation, ax, ay, n);
}

Acad::ErrorStatus AcDbPolyline::getGeomExtents(AcDbExtents& extents) const {
  extents = AcDbExtents();
  if (m_vertices.empty()) return Acad::eInvalidExtents;
  const AcGeMatrix3d toWorld = ecsToWorld();
  const auto add = [&](const AcGePoint2d& p) {
    extents.addPoint(toWorld * AcGePoint3d(p.x, p.y, 0.0));
  };
  double maxWidth = 0.0;
  for (const Vertex& v : m_vertices) {
    add(v.point);
    maxWidth = std::max({maxWidth, v.startWidth, v.endWidth});
  }
  for (unsigned int i = 0; i < numSegments(); ++i) {
    if (segType(i) != kArc) continue;
    const Vertex& a = m_vertices[i];
    const PlaneArc arc = ArcOfSegment(a.point, m_vertices[(i + 1) % numVerts()].point, a.bulge);
    // A clockwise arc is walked from its end, so that from is below to in both cases. For the arc
    // from (0,0) to (2,0) with bulge 0.5, from is about -2.498 and to about -0.644. The only
    // quarter angle between them is -pi/2, which adds the point (1, -0.5) that the vertices alone
    // would miss.
    const double from = arc.sweep > 0.0 ? arc.startAngle : arc.startAngle + arc.sweep;
    const double to = from + std::fabs(arc.sweep);
    // The arc's extreme points at the quarter angles that lie within its sweep.
    for (double q = std::ceil(from / (kPi / 2)) * (kPi / 2); q < to; q += kPi / 2) {
      add(AcGePoint2d(arc.center.x + arc.radius * std::cos(q),
                      arc.center.y + arc.radius * std::sin(q)));
    }
  }
  if (maxWidth > 0.0) {
    const AcGeVector3d grow(maxWidth / 2, maxWidth / 2, 0.0);
    extents.set(extents.minPoint() - grow, extents.maxPoint() + grow);
  }
  return Acad::eOk;
}

Adesk::Boolean AcDbPolyline::worldDraw(AcGiWorldDraw* mode) {
  if (mode == nullptr || m_vertices.empty()) return Adesk::kTrue;
  AcGiWorldGeometry& geometry = mode->geometry();
  const AcGeMatrix3d toWorld = ecsToWorld();
  const auto world = [&](const AcGePoint2d& p) { return toWorld * AcGePoint3d(p.x, p.y, 0.0); };
  // Collects the points of neighbouring straight segments so that they are drawn as one polyline.
  // A line, an arc and a line become a polyline, a circularArc and another polyline.
  std::vector<AcGePoint3d> run;
  const auto flush = [&] {
    if (run.size() >= 2)
      geometry.polyline(static_cast<Adesk::UInt32>(run.size()), run.data(), &m_normal);
    run.clear();
  };
  // A single vertex is drawn as a polyline of two equal points, since flush skips runs shorter
  // than two.
  if (numSegments() == 0) {
    run.push_back(world(m_vertices.front().point));
    run.push_back(run.front());
    flush();
    return Adesk::kTrue;
  }
  for (unsigned int i = 0; i < numSegments(); ++i) {
    const Vertex& a = m_vertices[i];
    const Vertex& b = m_vertices[(i + 1) % numVerts()];
    if (segType(i) == kArc) {
      // Pending straight segments are sent before the arc, which keeps the drawing order and
      // leaves the run empty.
      flush();
      const PlaneArc arc = ArcOfSegment(a.point, b.point, a.bulge);
      const AcGeVector3d start = toWorld.transformVector(
          AcGeVector3d(std::cos(arc.startAngle), std::sin(arc.startAngle), 0.0));
      // The sweep keeps its sign here and the normal is not reversed, unlike in getArcSegAt.
      geometry.circularArc(world(arc.center), arc.radius, m_normal, start, arc.sweep);
    } else {
      // The start point is added only at the beginning of a run; later segments start where the
      // previous one ended.
      if (run.empty()) run.push_back(world(a.point));
      run.push_back(world(b.point));
    }
  }
  // Sends the straight segments left after the last arc, or the whole outline when there was none.
  flush();
  return Adesk::kTrue;
}
