// The geometry a jig's dragged entity draws into: it records every primitive, so that the
// terminal front end can show the preview and tests can inspect it.
#pragma once

#include <string>
#include <vector>

#include "cad/sdk/AcGe.h"
#include "cad/sdk/AcGi.h"

namespace cad::editor {

struct DrawnPrimitive {
  enum class Kind { kPolyline, kArc, kText };
  Kind kind = Kind::kPolyline;
  // Polyline: its vertices. Arc: its centre. Text: its position.
  std::vector<AcGePoint3d> points;
  AcGeVector3d normal;
  // Arc: the start vector. Text: the baseline direction.
  AcGeVector3d direction;
  double radius = 0.0;       // arc
  double sweep = 0.0;        // arc, radians
  double height = 0.0;       // text
  double widthFactor = 0.0;  // text
  double oblique = 0.0;      // text
  std::wstring text;         // text
};

// What one worldDraw call drew, in drawing order.
using DrawnFrame = std::vector<DrawnPrimitive>;

class DragRecorder : public AcGiWorldDraw, public AcGiWorldGeometry {
 public:
  // Draws the drawable into a fresh frame and returns it.
  const DrawnFrame& Record(AcGiDrawable* drawable);
  const DrawnFrame& Frame() const { return m_frame; }

  AcGiWorldGeometry& geometry() const override;
  Adesk::Boolean polyline(Adesk::UInt32 nbPoints, const AcGePoint3d* pVertexList,
                          const AcGeVector3d* pNormal = nullptr) override;
  Adesk::Boolean circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                             const AcGeVector3d& startVector, double sweepAngle) override;
  Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal,
                      const AcGeVector3d& direction, double height, double width, double oblique,
                      const ACHAR* pMsg) override;
  // Draws a nested drawable into the same frame; nesting deeper than 32 draws nothing
  // more (a drawable that draws itself would never end).
  Adesk::Boolean draw(AcGiDrawable* pDrawable) override;

 private:
  DrawnFrame m_frame;
  int m_depth = 0;
};

// The frames the last drag drew, one per update; cleared when a drag starts.
const std::vector<DrawnFrame>& LastDragFrames();

// Host internals, used by the jig.
void ClearDragFrames();
void AddDragFrame(const DrawnFrame& frame);

}  // namespace cad::editor
