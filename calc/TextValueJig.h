// The jig that drags a result preview: the cursor's point, taken relative to a base
// point, moves the preview's first text from its reference point.
#pragma once

#include "cad/sdk/Arx.h"
#include "calc/MultDText.h"

class CTextValueJig : public AcEdJig {
 public:
  CTextValueJig() = default;
  ~CTextValueJig() override = default;

  // Acquires a point into m_curPoint (no zero or negative response, 3D coordinates kept).
  // A point equal to the last one any jig of the module sampled gives kNoChange; a
  // status other than kNormal is returned as it is.
  DragStatus sampler() override;
  // Positions the preview's texts for m_curPoint; true.
  Adesk::Boolean update() override;
  // Positions the preview's texts for m_curPoint and hands the preview over.
  AcDbEntity* entity() const override;

  // Where the preview's first text goes for the cursor at m_curPoint.
  AcGePoint3d FirstTextPoint() const;

  AcGePoint3d m_refPoint;
  AcGePoint3d m_curPoint;
  AcGePoint3d m_basePoint;
  // The dragged preview; not owned.
  CMultDText* m_entity = nullptr;
};

// The point the last sampler of any placement acquired; the origin before the first.
// Never reset while the module stays loaded.
extern AcGePoint3d g_lastSampledPoint;
