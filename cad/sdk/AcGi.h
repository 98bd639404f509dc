// Graphics interface: what an entity draws in worldDraw. The host's implementations (the
// jig's recorder in the editor, for one) derive from AcGiWorldDraw and AcGiWorldGeometry and
// record or render what they are handed.
#pragma once

#include "cad/sdk/AcGe.h"
#include "cad/sdk/AcRxObject.h"
#include "cad/sdk/AdeskTypes.h"

class AcGiWorldDraw;

// Anything that can draw itself. Every database object is one.
class AcGiDrawable : public AcRxObject {
 public:
  // Draws the object through mode->geometry(). Returns true when the drawing is complete.
  virtual Adesk::Boolean worldDraw(AcGiWorldDraw* mode) = 0;
};

// The primitives an entity draws with. Points are in world coordinates.
class AcGiWorldGeometry {
 public:
  virtual ~AcGiWorldGeometry() = default;

  // Connected straight segments through nbPoints points (an open chain).
  virtual Adesk::Boolean polyline(Adesk::UInt32 nbPoints, const AcGePoint3d* pVertexList,
                                  const AcGeVector3d* pNormal = nullptr) = 0;

  // An arc of the circle (center, radius) in the plane of normal, from the point
  // center + startVector·radius (startVector is scaled to unit length), sweeping
  // sweepAngle radians counter-clockwise about normal (clockwise when negative).
  virtual Adesk::Boolean circularArc(const AcGePoint3d& center, double radius,
                                     const AcGeVector3d& normal, const AcGeVector3d& startVector,
                                     double sweepAngle) = 0;

  // A single-line text: position is the start of its baseline, direction the baseline's
  // direction, height the capital height, width the width factor, oblique the slant in
  // radians; pMsg is null-terminated. The string is drawn as given (no control codes).
  virtual Adesk::Boolean text(const AcGePoint3d& position, const AcGeVector3d& normal,
                              const AcGeVector3d& direction, double height, double width,
                              double oblique, const ACHAR* pMsg) = 0;

  // Draws another drawable into the same output: an implementation calls
  // pDrawable->worldDraw with the AcGiWorldDraw this geometry belongs to.
  virtual Adesk::Boolean draw(AcGiDrawable* pDrawable) = 0;
};

enum AcGiRegenType { kAcGiStandardDisplay = 2, kAcGiHideOrShadeCommand, kAcGiShadedDisplay };

// The context of one worldDraw call.
class AcGiWorldDraw {
 public:
  virtual ~AcGiWorldDraw() = default;
  virtual AcGiWorldGeometry& geometry() const = 0;
  virtual AcGiRegenType regenType() const { return kAcGiStandardDisplay; }
  // True when the host wants drawing to stop early; a drawable may then return.
  virtual Adesk::Boolean regenAbort() const { return false; }
};
