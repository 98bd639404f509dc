// The preview of new result texts while they are dragged into place: a transient entity,
// never added to a database, that owns the texts until they are appended.
#pragma once

#include <string>
#include <vector>

#include "cad/sdk/Arx.h"

class CMultDText : public AcDbEntity {
 public:
  // One new text per value, with the working database's defaults and, when the current
  // drawing's settings fix a text height, that height. `step` separates neighbours.
  CMultDText(const std::vector<std::string>& values, const AcGeVector3d& step);
  // One new text per value that takes the look of its source text (style, thickness,
  // width factor, rotation, layer and the other common properties, height unless the
  // settings fix one) and keeps the source texts' layout. A source that cannot be opened
  // gives no text; its value is dropped.
  CMultDText(const std::vector<std::string>& values, const std::vector<AcDbObjectId>& sourceIds);
  // Deletes every text not yet appended.
  ~CMultDText() override;

  // Puts the first text at `base` and each following one at its predecessor plus the next
  // offset, the offsets taken in a cycle.
  void SetPositions(const AcGePoint3d& base);
  // Appends every text to model space (tile mode on) or paper space (off) of the working
  // database. When that space cannot be opened for writing nothing is appended and every
  // text is deleted; a text the space refuses is deleted, the others still go in.
  // Afterwards the preview holds nothing.
  void AppendToDrawing();
  // Deletes every text; afterwards the preview holds nothing.
  void DiscardTexts();

  Adesk::Boolean worldDraw(AcGiWorldDraw* mode) override;

  // The texts not yet appended, in value order.
  const std::vector<AcDbText*>& Texts() const { return m_texts; }

 private:
  std::vector<AcDbText*> m_texts;
  std::vector<AcGeVector3d> m_offsets;
};
