/*
 * Turns the drawing calls of a dragged entity into plain data. Record empties the frame and passes
 * the recorder itself to the drawable as drawing context; geometry() hands back the same object,
 * so every primitive call appends one entry to that frame in call order. A separate process-wide
 * list holds frames across a drag and changes only through ClearDragFrames and AddDragFrame, so
 * recording alone adds nothing to it.
 */
#include "cad/editor/DragRecorder.h"

namespace cad::editor {

namespace {

constexpr int kMaxDrawDepth = 32;

std::vector<DrawnFrame> g_frames;

}  // namespace

// The reference is to the recorder's own frame, which the next Record overwrites; AddDragFrame
// copies it for that reason.
const DrawnFrame& DragRecorder::Record(AcGiDrawable* drawable) {
  m_frame.clear();
  m_depth = 0;
  draw(drawable);
  return m_frame;
}

AcGiWorldGeometry& DragRecorder::geometry() const { return const_cast<DragRecorder&>(*this); }

Adesk::Boolean DragRecorder::polyline(Adesk::UInt32 nbPoints, const AcGePoint3d* pVertexList,
                                      const AcGeVector3d* pNormal) {
  // A null vertex list passes only with a count of 0 and then records a polyline without points.
  if (pVertexList == nullptr && nbPoints > 0) return false;
  DrawnPrimitive primitive;
  primitive.kind = DrawnPrimitive::Kind::kPolyline;
  primitive.points.assign(pVertexList, pVertexList + nbPoints);
  primitive.normal = pNormal ? *pNormal : AcGeVector3d::kZAxis;
  m_frame.push_back(std::move(primitive));
  return true;
}

Adesk::Boolean DragRecorder::circularArc(const AcGePoint3d& center, double radius,
                                         const AcGeVector3d& normal,
                                         const AcGeVector3d& startVector, double sweepAngle) {
  DrawnPrimitive primitive;
  primitive.kind = DrawnPrimitive::Kind::kArc;
  primitive.points.push_back(center);
  primitive.radius = radius;
  primitive.normal = normal;
  primitive.direction = startVector;
  primitive.sweep = sweepAngle;
  m_frame.push_back(std::move(primitive));
  return true;
}

Adesk::Boolean DragRecorder::text(const AcGePoint3d& position, const AcGeVector3d& normal,
                                  const AcGeVector3d& direction, double height, double width,
                                  double oblique, const ACHAR* pMsg) {
  DrawnPrimitive primitive;
  primitive.kind = DrawnPrimitive::Kind::kText;
  primitive.points.push_back(position);
  primitive.normal = normal;
  primitive.direction = direction;
  primitive.height = height;
  primitive.widthFactor = width;
  primitive.oblique = oblique;
  primitive.text = pMsg ? pMsg : L"";
  m_frame.push_back(std::move(primitive));
  return true;
}

Adesk::Boolean DragRecorder::draw(AcGiDrawable* pDrawable) {
  // Record starts at depth 0, so 32 levels are drawn, the outermost included, and the 33rd gets
  // false.
  if (pDrawable == nullptr || m_depth >= kMaxDrawDepth) return false;
  ++m_depth;
  const Adesk::Boolean done = pDrawable->worldDraw(this);
  --m_depth;
  return done;
}

const std::vector<DrawnFrame>& LastDragFrames() { return g_frames; }
void ClearDragFrames() { g_frames.clear(); }
void AddDragFrame(const DrawnFrame& frame) { g_frames.push_back(frame); }

}  // namespace cad::editor
