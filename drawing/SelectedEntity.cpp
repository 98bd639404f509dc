#include "drawing/SelectedEntity.h"

#include "common/TextHelpers.h"

namespace {

AcGePoint3d Midpoint(const AcGePoint3d& a, const AcGePoint3d& b) {
  return AcGePoint3d(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
}

bool IsLeftJustified(const AcDbText& text) { return text.horizontalMode() == AcDb::kTextLeft; }

// The point in the polyline's own plane that shows the world point p: its x and y along
// the plane's axes, measured from the plane's origin.
AcGePoint2d PlanePoint(const AcDbPolyline& polyline, const AcGePoint3d& p) {
  const AcGeMatrix3d toWorld = polyline.ecsToWorld();
  const AcGeVector3d offset(p.x - toWorld.entry[0][3], p.y - toWorld.entry[1][3],
                            p.z - toWorld.entry[2][3]);
  const AcGeVector3d xAxis(toWorld.entry[0][0], toWorld.entry[1][0], toWorld.entry[2][0]);
  const AcGeVector3d yAxis(toWorld.entry[0][1], toWorld.entry[1][1], toWorld.entry[2][1]);
  return AcGePoint2d(offset.dotProduct(xAxis), offset.dotProduct(yAxis));
}

}  // namespace

CDText::CDText(AcDbObjectId id) {
  AcDbText* text = nullptr;
  if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) return;
  m_position = text->position();
  m_text = WideToNarrow(text->textStringValue());
  m_readText = m_text;
  m_id = id;
  text->close();
}

bool CDText::ReadFrom(AcDbObjectId id) {
  if (!id.isValid()) return false;
  AcDbText* text = nullptr;
  if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) return false;
  ReadOpened(*text, id);
  text->close();
  return true;
}

void CDText::ReadOpened(const AcDbText& text, AcDbObjectId id) {
  m_text = WideToNarrow(text.textStringValue());
  m_readText = m_text;
  m_position = ReferencePoint(text);
  m_id = id;
}

AcGePoint3d CDText::ReferencePoint(const AcDbText& text) {
  return IsLeftJustified(text) ? text.position() : text.alignmentPoint();
}

void CDText::WriteOpened(AcDbText& text, const std::string_view* content, const AcGePoint3d& point,
                         std::wstring& wide) {
  if (content != nullptr) {
    NarrowToWide(*content, wide);
    text.setTextString(wide.c_str());
  }
  if (IsLeftJustified(text)) {
    text.setPosition(point);
  } else {
    text.setAlignmentPoint(point);
  }
}

bool CDText::WriteBack() {
  if (!m_id.isValid()) return false;
  AcDbText* text = nullptr;
  if (acdbOpenObject(text, m_id, AcDb::kForWrite) != Acad::eOk) return false;
  // The string goes through the code page only when it was changed: a text that is only
  // moved keeps the characters the code page cannot hold.
  const std::string_view content = m_text;
  std::wstring wide;
  WriteOpened(*text, m_text != m_readText ? &content : nullptr, m_position, wide);
  m_readText = m_text;
  text->close();
  return true;
}

bool CLine::ReadFrom(AcDbObjectId id) {
  if (!id.isValid()) return false;
  AcDbLine* line = nullptr;
  if (acdbOpenObject(line, id, AcDb::kForRead) != Acad::eOk) return false;
  m_start = line->startPoint();
  m_end = line->endPoint();
  m_position = Midpoint(m_start, m_end);
  m_id = id;
  line->close();
  return true;
}

bool CLine::WriteBack() {
  if (!m_id.isValid()) return false;
  AcDbLine* line = nullptr;
  if (acdbOpenObject(line, m_id, AcDb::kForWrite) != Acad::eOk) return false;
  line->setStartPoint(m_start);
  line->setEndPoint(m_end);
  m_position = Midpoint(m_start, m_end);
  line->close();
  return true;
}

bool IsDot(const AcDbPolyline& polyline) {
  return polyline.numVerts() == 2 && polyline.isClosed() && polyline.hasBulges();
}

bool CDot::ReadFrom(AcDbObjectId id) {
  if (!id.isValid()) return false;
  AcDbPolyline* polyline = nullptr;
  if (acdbOpenObject(polyline, id, AcDb::kForRead) != Acad::eOk) return false;
  if (!IsDot(*polyline)) {
    polyline->close();
    return false;
  }
  AcGeCircArc3d arc;
  if (polyline->getArcSegAt(0, arc) == Acad::eOk) {
    m_position = arc.center();
    m_radius = arc.radius();
  } else {
    // A straight first segment (the bulge is on the other one): the two vertices are taken
    // as the ends of the dot's diameter, which is what rebuilding it makes of them.
    AcGePoint3d first;
    AcGePoint3d second;
    polyline->getPointAt(0, first);
    polyline->getPointAt(1, second);
    m_position = Midpoint(first, second);
    m_radius = 0.5 * first.distanceTo(second);
  }
  double startWidth = 0.0;
  double endWidth = 0.0;
  polyline->getWidthsAt(0, startWidth, endWidth);
  m_width = startWidth;
  m_id = id;
  polyline->close();
  return true;
}

bool CDot::WriteBack() {
  if (!m_id.isValid()) return false;
  AcDbPolyline* polyline = nullptr;
  if (acdbOpenObject(polyline, m_id, AcDb::kForWrite) != Acad::eOk) return false;
  // m_position is in world coordinates; the vertices lie in the polyline's plane, whose
  // axes differ from the world's when its normal is not +z (a mirrored dot has -z).
  const AcGePoint2d c = PlanePoint(*polyline, m_position);
  polyline->reset(false, 0);
  polyline->addVertexAt(0, AcGePoint2d(c.x - m_radius, c.y), 1.0, m_width, m_width);
  polyline->addVertexAt(1, AcGePoint2d(c.x + m_radius, c.y), 1.0, m_width, m_width);
  polyline->setClosed(true);
  polyline->close();
  return true;
}

bool CBlock::ReadFrom(AcDbObjectId id) {
  if (!id.isValid()) return false;
  AcDbBlockReference* block = nullptr;
  if (acdbOpenObject(block, id, AcDb::kForRead) != Acad::eOk) return false;
  m_position = block->position();
  m_id = id;
  block->close();
  return true;
}

bool CBlock::WriteBack() {
  if (!m_id.isValid()) return false;
  AcDbBlockReference* block = nullptr;
  if (acdbOpenObject(block, m_id, AcDb::kForWrite) != Acad::eOk) return false;
  block->setPosition(m_position);
  block->close();
  return true;
}
