// Lightweight polylines. Implemented in cad/db (library cad_db).
#pragma once

#include <vector>

#include "cad/sdk/AcDbEntity.h"

// A planar chain of vertices in its own coordinate system (the plane of normal() at
// elevation(), x and y by the arbitrary-axis rule of DXF files; for the normal (0, 0, 1) its
// coordinates are world x and y and z is the elevation). Segment i runs from vertex i to
// vertex i + 1, the last of a closed polyline back to vertex 0. A segment's bulge is the
// tangent of a quarter of its included angle: 0 straight, 1 a half circle counter-clockwise,
// negative clockwise. Each segment has a start and an end width.
//
// Extents: the box around the vertices and the arcs' extreme points, grown on every side by
// half the polyline's largest width (exact for a constant width); in world coordinates.
class AcDbPolyline : public AcDbCurve {
 public:
  enum SegType { kLine, kArc, kCoincident, kPoint, kEmpty };

  ACRX_DECLARE_MEMBERS(AcDbPolyline)
  // Host internals: the undo copy (AcDbObject::hostCopy), and the polyline's own bit of
  // AcDbEntity::hostChangedProperties: any of its own properties (they are written whole).
  AcDbObject* hostCopy() const override;
  enum : Adesk::UInt8 { kShapeChanged = 8 };
  AcDbPolyline();
  // Room for num vertices; none are added.
  explicit AcDbPolyline(unsigned int num);
  ~AcDbPolyline() override;

  unsigned int numVerts() const { return static_cast<unsigned int>(m_vertices.size()); }
  // Segments: numVerts() - 1, or numVerts() when closed (0 for fewer than 2 vertices).
  unsigned int numSegments() const;
  bool isClosed() const override { return m_closed; }
  Acad::ErrorStatus setClosed(bool closed);
  bool hasBulges() const;
  bool hasWidth() const;
  bool isOnlyLines() const { return !hasBulges(); }

  // Index past the last vertex is eInvalidIndex in the getters and setters below.
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
  // The vertex in world coordinates.
  Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;
  Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
  Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
  Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
  Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
  // Negative widths are eInvalidInput.
  Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
  // eOk with the width when every segment has the same start and end width, else
  // eNotApplicable (width then 0).
  Acad::ErrorStatus getConstantWidth(double& width) const;
  Acad::ErrorStatus setConstantWidth(double width);

  // Segment index (see above); eInvalidIndex past the last segment.
  SegType segType(unsigned int index) const;
  // The arc of segment index in world coordinates. eNotApplicable, arc unchanged, when
  // the segment is straight or has coincident ends.
  Acad::ErrorStatus getArcSegAt(unsigned int index, AcGeCircArc3d& arc) const;

  // Inserts a vertex before index (index numVerts() appends). A negative width means the
  // polyline's constant width, 0 when it has none. eInvalidIndex past the end.
  Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.0,
                                double startWidth = -1.0, double endWidth = -1.0);
  Acad::ErrorStatus removeVertexAt(unsigned int index);
  // reuse false: removes every vertex. reuse true: keeps the first numVerts vertices.
  Acad::ErrorStatus reset(bool reuse, unsigned int numVerts);

  double elevation() const { return m_elevation; }
  Acad::ErrorStatus setElevation(double elevation);
  AcGeVector3d normal() const { return m_normal; }
  // A zero vector is eInvalidInput.
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double thickness);
  // Linetype generation across vertices (DXF flag 128).
  bool hasPlinegen() const { return m_plinegen; }
  Acad::ErrorStatus setPlinegen(bool plinegen);

  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  // Straight runs as polylines, arcs as circular arcs, in world coordinates; widths are
  // not drawn.
  Adesk::Boolean worldDraw(AcGiWorldDraw* mode) override;

  // The transformation from the polyline's own coordinates to world coordinates.
  AcGeMatrix3d ecsToWorld() const;

 private:
  struct Vertex {
    AcGePoint2d point;
    double bulge;
    double startWidth;
    double endWidth;
  };
  std::vector<Vertex> m_vertices;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  double m_elevation = 0.0;
  double m_thickness = 0.0;
  bool m_closed = false;
  bool m_plinegen = false;

 protected:
  AcDbPolyline(const AcDbPolyline& other) = default;
};
