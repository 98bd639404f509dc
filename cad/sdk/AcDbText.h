// Single-line texts. Implemented in cad/db (library cad_db).
#pragma once

#include <memory>

#include <string>
#include <string_view>

#include "cad/sdk/AcDbEntity.h"

namespace AcDb {
enum TextHorzMode {
  kTextLeft = 0,
  kTextCenter = 1,
  kTextRight = 2,
  kTextAlign = 3,
  kTextMid = 4,
  kTextFit = 5
};
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
}  // namespace AcDb

// A single-line text.
//
// Placement: position() is the start of the baseline. A text justified left on the
// baseline (kTextLeft with kTextBase) stands at its position and the alignment point is
// unused. Any other justification places the text by its alignment point, except aligned
// and fit, which run from position to alignment point. When a text in a database is
// closed after a change of its alignment point, justification, string, height, width
// factor or rotation, its position is recomputed from the alignment point by the box rule
// below (adjustAlignment does it on request, also for a text in no database).
//
// Extents (the box that selection uses): the text is one line height() tall and, per
// character, height() × widthFactor() wide, a double-width (CJK, full-width) character
// twice that. In the text's own frame, with x along the baseline from its start:
//   horizontal  left: x from 0 to w;  center: -w/2 to w/2 about the alignment point;
//               right: -w to 0;       middle: -w/2 to w/2 and vertically centred;
//               aligned and fit: from position to alignment point (w is that distance).
//   vertical    base, bottom: y from 0 to h; middle: -h/2 to h/2; top: -h to 0.
// The box is turned by rotation() about its reference point (position for left and for
// aligned/fit, else the alignment point) and then taken axis-aligned in world
// coordinates; z is the reference point's. An empty string gives a box of zero width.
class AcDbText : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbText)
  // Host internals: the undo copy (AcDbObject::hostCopy), and the text's own bits of
  // AcDbEntity::hostChangedProperties.
  AcDbObject* hostCopy() const override;
  enum : Adesk::UInt8 {
    kStringChanged = 8,
    kPositionChanged = 16,
    kAlignmentChanged = 32,
    kStyleChanged = 64,
    // Height, rotation, width factor, oblique, thickness, justification, mirroring, normal.
    kShapeChanged = 128,
  };
  // Host internals for undo's compact record of one write open (cad/db/UndoLog.h), which
  // keeps of a text only its string, its two points, its modified flag and its
  // changed-property bits.
  // hostCopyInto: makes scratch (a text from hostCopy) a copy of this text again.
  void hostCopyInto(AcDbText& scratch) const;
  // What differs between this text and before (its copy from the start of the open):
  // kUndoModified covers the changed-property bits; kUndoOther means something the
  // compact record does not keep.
  enum : unsigned { kUndoText = 1, kUndoPoints = 2, kUndoModified = 4, kUndoOther = 8 };
  unsigned hostDifferences(const AcDbText& before) const;
  // Exchanges the position and alignment point (when points, two of them in that order,
  // is not null), the modified flag and the changed-property bits with those given.
  void hostSwapParts(AcGePoint3d* points, bool& modified, Adesk::UInt8& changed);
  // Makes text the string, and changes nothing else.
  void hostRestoreString(std::wstring_view text);
  AcDbText();
  AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style = AcDbObjectId::kNull,
           double height = 0.0, double rotation = 0.0);
  ~AcDbText() override;

  AcGePoint3d position() const { return m_position; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p);
  AcGePoint3d alignmentPoint() const { return m_alignment; }
  Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& p);
  // True for left-on-baseline, where the alignment point is not used.
  bool isDefaultAlignment() const;

  // The string, valid while the object is open and not changed; never null.
  const ACHAR* textString() const { return m_text.c_str(); }
  const std::wstring& textStringValue() const { return m_text; }
  // A null pointer is eInvalidInput.
  Acad::ErrorStatus setTextString(const ACHAR* text);

  AcDbObjectId textStyle() const { return m_style; }
  Acad::ErrorStatus setTextStyle(AcDbObjectId style);
  double height() const { return m_height; }
  // Positive values only; anything else is eInvalidInput.
  Acad::ErrorStatus setHeight(double height);
  // Radians, counter-clockwise from the x axis.
  double rotation() const { return m_rotation; }
  Acad::ErrorStatus setRotation(double rotation);
  double widthFactor() const { return m_widthFactor; }
  // Positive values only; anything else is eInvalidInput.
  Acad::ErrorStatus setWidthFactor(double factor);
  // Radians; within ±85° (the CAD hosts' limit), else eInvalidInput.
  double oblique() const { return m_oblique; }
  Acad::ErrorStatus setOblique(double oblique);
  double thickness() const { return m_thickness; }
  Acad::ErrorStatus setThickness(double thickness);
  AcGeVector3d normal() const { return m_normal ? *m_normal : AcGeVector3d::kZAxis; }
  // A zero vector is eInvalidInput.
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);

  AcDb::TextHorzMode horizontalMode() const { return static_cast<AcDb::TextHorzMode>(m_horzMode); }
  Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode mode);
  AcDb::TextVertMode verticalMode() const { return static_cast<AcDb::TextVertMode>(m_vertMode); }
  Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode mode);
  // Text generation flags: mirrored in X (backwards) and in Y (upside down).
  bool isMirroredInX() const { return (m_generation & 2) != 0; }
  Acad::ErrorStatus mirrorInX(bool mirror);
  bool isMirroredInY() const { return (m_generation & 4) != 0; }
  Acad::ErrorStatus mirrorInY(bool mirror);

  // Recomputes position() from the alignment point for justifications other than left on
  // the baseline and aligned/fit (see the class comment). pDb is unused.
  Acad::ErrorStatus adjustAlignment(const AcDbDatabase* pDb = nullptr);

  // Text style and height from the database header (current text style, text size).
  void subSetDatabaseDefaults(AcDbDatabase* pDb) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  // Draws the string as one text primitive at position().
  Adesk::Boolean worldDraw(AcGiWorldDraw* mode) override;

  // The width the extents rule gives the string (height × width factor per character,
  // double for double-width characters).
  double nominalWidth() const;

 protected:
  void closeWrite() override;

 private:
  Acad::ErrorStatus placementChanged();
  void setGeneration(Adesk::UInt8 generation);

  AcGePoint3d m_position;
  AcGePoint3d m_alignment;
  std::unique_ptr<AcGeVector3d> m_normal;  // null: the z axis, as nearly all have
  double m_height = 1.0;
  double m_rotation = 0.0;
  double m_widthFactor = 1.0;
  double m_oblique = 0.0;
  double m_thickness = 0.0;
  AcDbObjectId m_style;
  std::wstring m_text;
  Adesk::UInt8 m_horzMode = AcDb::kTextLeft;
  Adesk::UInt8 m_vertMode = AcDb::kTextBase;
  Adesk::UInt8 m_generation = 0;

 protected:
  AcDbText(const AcDbText& other);

 private:
  // The copy, its string held in room's memory.
  AcDbText(const AcDbText& other, std::wstring&& room);
};
