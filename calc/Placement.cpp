#include "calc/Placement.h"

#include "calc/MultDText.h"
#include "common/SystemText.h"
#include "drawing/SelectedEntity.h"

namespace {

// Drags the preview and appends its texts on a pick, else deletes them. The host does
// not update the preview for a sample equal to the last sampled point, which a pick can
// be (the same point as the previous placement's): the final positions are set from the
// picked point here, so that the texts never stay where they were made.
void DragAndPlace(CTextValueJig& jig, CMultDText& preview, const std::wstring& prompt) {
  jig.m_entity = &preview;
  jig.setDispPrompt(prompt.c_str());
  if (jig.drag() == AcEdJig::kNormal) {
    preview.SetPositions(jig.FirstTextPoint());
    preview.AppendToDrawing();
  } else {
    preview.DiscardTexts();
  }
  jig.m_entity = nullptr;
}

}  // namespace

void PlaceValueText(CTextValueJig& jig, const std::string& value) {
  CMultDText* preview = new CMultDText(std::vector<std::string>{value}, AcGeVector3d());
  jig.m_refPoint = AcGePoint3d::kOrigin;
  jig.m_basePoint = AcGePoint3d::kOrigin;
  DragAndPlace(jig, *preview, SysWideText(u8"指定点: "));
  delete preview;
}

void PlaceValueTexts(const std::vector<AcDbObjectId>& sourceIds, CTextValueJig& jig,
                     const std::vector<std::string>& values) {
  if (sourceIds.empty()) return;
  // The first source that can be read stands for the first new text: a source that
  // cannot be opened gets no text, so its point must not move the others.
  jig.m_refPoint = AcGePoint3d::kOrigin;
  for (const AcDbObjectId& id : sourceIds) {
    const CDText source(id);
    if (source.m_id.isNull()) continue;
    jig.m_refPoint = source.m_position;
    break;
  }
  ads_point base = {0.0, 0.0, 0.0};
  if (acedGetPoint(nullptr, SysWideText(u8"\n指定基点: ").c_str(), base) != RTNORM) return;
  CMultDText* preview = new CMultDText(values, sourceIds);
  jig.m_basePoint = AcGePoint3d(base[0], base[1], base[2]);
  DragAndPlace(jig, *preview, SysWideText(u8"指定第二个点: "));
  delete preview;
}
