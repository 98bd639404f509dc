/*
 * Samples the cursor during a drag and turns each point into a new position for the preview's
 * first text, from which the preview lays out the rest.
 */
#include "calc/TextValueJig.h"

AcGePoint3d g_lastSampledPoint;

AcEdJig::DragStatus CTextValueJig::sampler() {
  setUserInputControls(static_cast<UserInputControls>(
      kNoZeroResponseAccepted | kNoNegativeResponseAccepted | kAccept3dCoordinates));
  const DragStatus status = acquirePoint(m_curPoint);
  // A cancel at an unchanged point must still end the drag, so only kNormal becomes kNoChange.
  if (m_curPoint == g_lastSampledPoint) return status != kNormal ? status : kNoChange;
  g_lastSampledPoint = m_curPoint;
  return status;
}

Adesk::Boolean CTextValueJig::update() {
  if (m_entity != nullptr) m_entity->SetPositions(FirstTextPoint());
  return true;
}

AcDbEntity* CTextValueJig::entity() const {
  if (m_entity != nullptr) m_entity->SetPositions(FirstTextPoint());
  return m_entity;
}

AcGePoint3d CTextValueJig::FirstTextPoint() const {
  // On one axis, base 10, reference 3 and cursor 14 give 7.
  return AcGePoint3d(m_curPoint.x - m_basePoint.x + m_refPoint.x,
                     m_curPoint.y - m_basePoint.y + m_refPoint.y,
                     m_curPoint.z - m_basePoint.z + m_refPoint.z);
}
