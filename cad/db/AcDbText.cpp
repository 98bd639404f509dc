/*
 * Stores a single line of text and works out its placement, its box and its drawing, along with
 * the copy, compare and swap steps that undo uses. Most setters check the value, then write
 * access, note the kind of change if the value differs, and store it. Those that bear on placement
 * also raise kPlacementChanged, and closeWrite then calls adjustAlignment, which derives
 * m_position from m_alignment. Until then m_position can lag behind the other values. The
 * placement and the box both go through BoxFrame, so they agree on where the text lies.
 */
#include "cad/sdk/AcDbText.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

#include "cad/db/Extrusion.h"
#include "cad/db/Stub.h"
#include "cad/db/TextDisplay.h"
#include "cad/sdk/AcDbDatabase.h"
#include "cad/sdk/AcDbSymbolTable.h"

namespace {

// The text's box in its own frame: x along the baseline from the reference point, y up.
struct Frame {
  double x0, x1, y0, y1;
};

// These two modes run between two given points, so the justification offsets do not apply to them.
bool IsAlignedOrFit(AcDb::TextHorzMode mode) {
  return mode == AcDb::kTextAlign || mode == AcDb::kTextFit;
}

// Places a box of width w and height h around the reference point. With w 10 and h 2, centre on
// the baseline gives x -5 to 5 and y 0 to 2, right with top gives x -10 to 0 and y -2 to 0, and
// plain left gives x 0 to 10 and y 0 to 2.
Frame BoxFrame(AcDb::TextHorzMode horz, AcDb::TextVertMode vert, double w, double h) {
  Frame f{0.0, w, 0.0, h};
  switch (horz) {
    case AcDb::kTextCenter:
    case AcDb::kTextMid:
      f.x0 = -w / 2;
      f.x1 = w / 2;
      break;
    case AcDb::kTextRight:
      f.x0 = -w;
      f.x1 = 0.0;
      break;
    default:
      break;
  }
  // kTextMid centres the box in height as well, whatever the vertical mode says.
  if (horz == AcDb::kTextMid || (!IsAlignedOrFit(horz) && vert == AcDb::kTextVertMid)) {
    f.y0 = -h / 2;
    f.y1 = h / 2;
  } else if (!IsAlignedOrFit(horz) && vert == AcDb::kTextTop) {
    f.y0 = -h;
    f.y1 = 0.0;
  }
  return f;
}

}  // namespace

CAD_DB_DEFINE_CLASS(AcDbText, AcDbEntity, L"TEXT")
CAD_DB_DEFINE_COPY(AcDbText)

AcDbText::AcDbText(const AcDbText& other) : AcDbText(other, std::wstring()) {}

// Takes over the buffer of room and copies the characters into it, which saves an allocation when
// they fit. The normal is held by pointer, so the copy gets a vector of its own.
AcDbText::AcDbText(const AcDbText& other, std::wstring&& room)
    : AcDbEntity(other),
      m_position(other.m_position),
      m_alignment(other.m_alignment),
      m_normal(other.m_normal ? std::make_unique<AcGeVector3d>(*other.m_normal) : nullptr),
      m_height(other.m_height),
      m_rotation(other.m_rotation),
      m_widthFactor(other.m_widthFactor),
      m_oblique(other.m_oblique),
      m_thickness(other.m_thickness),
      m_style(other.m_style),
      m_text(std::move(room)),
      m_horzMode(other.m_horzMode),
      m_vertMode(other.m_vertMode),
      m_generation(other.m_generation) {
  // Done in the body because m_text must first own the buffer that assign then reuses.
  m_text.assign(other.m_text);
}

void AcDbText::hostCopyInto(AcDbText& scratch) const {
  // A new copy in the old one's memory, its string in the old string's: the scratch copy
  // is warm in the cache, a new object and a new string would be fresh memory.
  std::wstring room = std::move(scratch.m_text);
  // The string has to be moved out before this, or its buffer would be freed here. The scratch
  // object must not be this one, since it is destroyed before the copy is read from *this.
  scratch.~AcDbText();
  ::new (&scratch) AcDbText(*this, std::move(room));
}

// Returns a mask of what differs, 0 for nothing. Text, points and the modified state have bits of
// their own because hostRestoreString and hostSwapParts can put those back alone; every other
// difference falls under kUndoOther.
unsigned AcDbText::hostDifferences(const AcDbText& before) const {
  using cad::db::SameBits;
  // A stored normal and a missing one count as different. Testing that first also keeps the
  // comparison from reading through a null pointer.
  const bool sameNormal = (m_normal == nullptr) == (before.m_normal == nullptr) &&
                          (m_normal == nullptr || *m_normal == *before.m_normal);
  const bool other = !sameNormal || !SameBits(m_height, before.m_height) ||
                     !SameBits(m_rotation, before.m_rotation) ||
                     !SameBits(m_widthFactor, before.m_widthFactor) ||
                     !SameBits(m_oblique, before.m_oblique) ||
                     !SameBits(m_thickness, before.m_thickness) || m_style != before.m_style ||
                     m_horzMode != before.m_horzMode || m_vertMode != before.m_vertMode ||
                     m_generation != before.m_generation || !hostSameProperties(before);
  const bool points =
      !SameBits(m_position, before.m_position) || !SameBits(m_alignment, before.m_alignment);
  return (m_text != before.m_text ? kUndoText : 0u) | (points ? kUndoPoints : 0u) |
         (isModified() != before.isModified() ||
                  hostChangedProperties() != before.hostChangedProperties()
              ? kUndoModified
              : 0u) |
         (other ? kUndoOther : 0u);
}

void AcDbText::hostRestoreString(std::wstring_view text) { m_text.assign(text); }

// Exchanges values instead of setting them, so the caller is left holding the old state and a
// second call with the same arguments reverses the first. The points array must hold position,
// then alignment; null leaves both alone.
void AcDbText::hostSwapParts(AcGePoint3d* points, bool& modified, Adesk::UInt8& changed) {
  if (points != nullptr) {
    std::swap(m_position, points[0]);
    std::swap(m_alignment, points[1]);
  }
  const bool was = isModified();
  m_flags = static_cast<Adesk::UInt8>(modified ? m_flags | kModified : m_flags & ~kModified);
  modified = was;
  swapChangedProperties(changed);
}

AcDbText::AcDbText() = default;

// The alignment point starts at the position, and null text becomes an empty string. A height that
// is zero, negative or NaN leaves the default height in place.
AcDbText::AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style,
                   double height, double rotation)
    : m_position(position),
      m_alignment(position),
      m_rotation(rotation),
      m_style(style),
      m_text(text != nullptr ? text : L"") {
  if (height > 0.0) m_height = height;
}

AcDbText::~AcDbText() = default;

// Only a text that has an id is marked. One not yet in a database gets its position derived only
// by a direct call to adjustAlignment. The status is always eOk, so setters can end by returning
// it.
Acad::ErrorStatus AcDbText::placementChanged() {
  if (!objectId().isNull()) m_flags |= kPlacementChanged;
  return Acad::eOk;
}

// Does not ask for a new placement. For a justified text the position is a derived value, so the
// next adjustAlignment replaces what is set here.
Acad::ErrorStatus AcDbText::setPosition(const AcGePoint3d& p) {
  CAD_DB_CHECK_WRITE();
  // The comparison needs the old value, so the change is noted before the point is stored.
  if (!(m_position == p)) noteChanged(kPositionChanged);
  m_position = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setAlignmentPoint(const AcGePoint3d& p) {
  CAD_DB_CHECK_WRITE();
  if (!(m_alignment == p)) noteChanged(kAlignmentChanged);
  m_alignment = p;
  return placementChanged();
}

bool AcDbText::isDefaultAlignment() const {
  return m_horzMode == AcDb::kTextLeft && m_vertMode == AcDb::kTextBase;
}

// Null has to be refused before the view is made, as measuring it would read through the pointer.
// A new string changes the nominal width, so the placement must be derived again.
Acad::ErrorStatus AcDbText::setTextString(const ACHAR* text) {
  if (text == nullptr) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  // Measured once for the comparison and the copy.
  const std::wstring_view value(text);
  if (m_text != value) noteChanged(kStringChanged);
  m_text.assign(value);
  return placementChanged();
}

Acad::ErrorStatus AcDbText::setTextStyle(AcDbObjectId style) {
  if (style.isNull() || style.objectClass() != AcDbTextStyleTableRecord::desc()) {
    return Acad::eInvalidInput;
  }
  // A text without a database may take a style from any; appendAcDbEntity later finds the matching
  // style by name. The style does not enter nominalWidth, so the placement is left alone.
  if (database() != nullptr && style.database() != database()) return Acad::eWrongDatabase;
  CAD_DB_CHECK_WRITE();
  if (m_style != style) noteChanged(kStyleChanged);
  m_style = style;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setHeight(double height) {
  if (!(height > 0.0) || !std::isfinite(height)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_height != height) noteChanged(kShapeChanged);
  m_height = height;
  return placementChanged();
}

// The rotation turns the offset between the alignment point and the position, so a justified text
// has to be placed again.
Acad::ErrorStatus AcDbText::setRotation(double rotation) {
  if (!std::isfinite(rotation)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_rotation != rotation) noteChanged(kShapeChanged);
  m_rotation = rotation;
  return placementChanged();
}

Acad::ErrorStatus AcDbText::setWidthFactor(double factor) {
  if (!(factor > 0.0) || !std::isfinite(factor)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_widthFactor != factor) noteChanged(kShapeChanged);
  m_widthFactor = factor;
  return placementChanged();
}

Acad::ErrorStatus AcDbText::setOblique(double oblique) {
  constexpr double kLimit = 85.0 * 3.14159265358979323846 / 180.0;
  // The limit is 85 degrees, about 1.4835 radians, to either side and inclusive. NaN fails the
  // comparison and is refused as well.
  if (!(std::fabs(oblique) <= kLimit)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_oblique != oblique) noteChanged(kShapeChanged);
  m_oblique = oblique;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setThickness(double thickness) {
  if (!std::isfinite(thickness)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_thickness != thickness) noteChanged(kShapeChanged);
  m_thickness = thickness;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setNormal(const AcGeVector3d& normal) {
  if (!cad::db::IsUsableNormal(normal)) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  // Compared through normal() before and after storing, because m_normal itself may be null.
  const AcGeVector3d was = this->normal();
  cad::db::StoreNormal(m_normal, normal);
  if (!(this->normal() == was)) noteChanged(kShapeChanged);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setHorizontalMode(AcDb::TextHorzMode mode) {
  // Checked before the cast to one byte, which would otherwise cut an out-of-range value down to a
  // different mode.
  if (mode < AcDb::kTextLeft || mode > AcDb::kTextFit) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_horzMode != mode) noteChanged(kShapeChanged);
  m_horzMode = static_cast<Adesk::UInt8>(mode);
  return placementChanged();
}

Acad::ErrorStatus AcDbText::setVerticalMode(AcDb::TextVertMode mode) {
  if (mode < AcDb::kTextBase || mode > AcDb::kTextTop) return Acad::eInvalidInput;
  CAD_DB_CHECK_WRITE();
  if (m_vertMode != mode) noteChanged(kShapeChanged);
  m_vertMode = static_cast<Adesk::UInt8>(mode);
  return placementChanged();
}

Acad::ErrorStatus AcDbText::mirrorInX(bool mirror) {
  CAD_DB_CHECK_WRITE();
  // Each mirror direction has its own bit and leaves the other alone: with 4 set, switching this
  // one on gives 6 and switching it off gives 4 again.
  setGeneration(static_cast<Adesk::UInt8>(mirror ? (m_generation | 2) : (m_generation & ~2)));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::mirrorInY(bool mirror) {
  CAD_DB_CHECK_WRITE();
  setGeneration(static_cast<Adesk::UInt8>(mirror ? (m_generation | 4) : (m_generation & ~4)));
  return Acad::eOk;
}

// Does not test write access itself; both callers do so first.
void AcDbText::setGeneration(Adesk::UInt8 generation) {
  if (m_generation != generation) noteChanged(kShapeChanged);
  m_generation = generation;
}

// Estimates the width without font data, one cell for a normal character and two for a
// double-width one. Three normal characters and one double make 5 cells; with height 2.5 and width
// factor 0.8 that is 10.
double AcDbText::nominalWidth() const {
  double cells = 0.0;
  cad::ForEachDisplayedChar(m_text,
                            [&cells](wchar_t c) { cells += cad::IsDoubleWidth(c) ? 2.0 : 1.0; });
  return cells * m_height * m_widthFactor;
}

Acad::ErrorStatus AcDbText::adjustAlignment(const AcDbDatabase*) {
  if (const Acad::ErrorStatus es = checkWriteEnabled(); es != Acad::eOk) return es;
  // Cleared before the early return, so a text that needs no placement does not keep the mark for
  // the next close.
  m_flags &= static_cast<Adesk::UInt8>(~kPlacementChanged);
  // In these modes the position is given by the caller and must not be overwritten.
  if (isDefaultAlignment() || IsAlignedOrFit(horizontalMode())) return Acad::eOk;
  const Frame f = BoxFrame(horizontalMode(), verticalMode(), nominalWidth(), m_height);
  const double c = std::cos(m_rotation);
  const double s = std::sin(m_rotation);
  // Turns the box's lower left corner about the alignment point. For right-justified text of width
  // 10 aligned at (100, 50), the position is (90, 50) without rotation and (100, 40) at 90
  // degrees.
  const AcGePoint3d p(m_alignment.x + f.x0 * c - f.y0 * s, m_alignment.y + f.x0 * s + f.y0 * c,
                      m_alignment.z);
  // A position that comes out the same is not written, so closing does not mark the text as moved.
  if (!(p == m_position)) {
    assertWriteEnabled();
    noteChanged(kPositionChanged);
    m_position = p;
  }
  return Acad::eOk;
}

// Waiting until close means that several setters called in one open cost a single placement.
void AcDbText::closeWrite() {
  if ((m_flags & kPlacementChanged) != 0) adjustAlignment();
}

void AcDbText::subSetDatabaseDefaults(AcDbDatabase* pDb) {
  if (pDb == nullptr) return;
  // The style is replaced only if the text is free or belongs to pDb, since a style id of one
  // database must not end up in a text of another. The height is a plain number and is taken in
  // either case.
  if ((database() == nullptr || database() == pDb) && m_style != pDb->textstyle()) {
    noteChanged(kStyleChanged);
    m_style = pDb->textstyle();
  }
  if (m_height != pDb->textsize()) noteChanged(kShapeChanged);
  m_height = pDb->textsize();
  placementChanged();
}

Acad::ErrorStatus AcDbText::getGeomExtents(AcDbExtents& extents) const {
  const double h = m_height;
  AcGePoint3d ref;
  double angle = m_rotation;
  Frame f{};
  // Between two distinct points the box follows the line joining them, and m_rotation is ignored.
  // From (0, 0) to (3, 4) the width is 5 and the angle about 53 degrees. If the points coincide
  // there is no direction, and the other branch takes over.
  if (IsAlignedOrFit(horizontalMode()) && !m_position.isEqualTo(m_alignment)) {
    const AcGeVector3d run = m_alignment - m_position;
    ref = m_position;
    angle = std::atan2(run.y, run.x);
    f = Frame{0.0, std::hypot(run.x, run.y), 0.0, h};
  } else {
    // Justified text is measured from the alignment point, so the box is right even while
    // m_position still waits for adjustAlignment.
    ref = isDefaultAlignment() || IsAlignedOrFit(horizontalMode()) ? m_position : m_alignment;
    f = BoxFrame(horizontalMode(), verticalMode(), nominalWidth(), h);
  }
  // Most texts are not turned: no trigonometry for them.
  const double c = angle == 0.0 ? 1.0 : std::cos(angle);
  const double s = angle == 0.0 ? 0.0 : std::sin(angle);
  extents = AcDbExtents();
  const double xs[2] = {f.x0, f.x1};
  const double ys[2] = {f.y0, f.y1};
  for (const double x : xs) {
    for (const double y : ys) {
      // All four corners are needed, as any of them can be the outermost once the box is turned.
      extents.addPoint(AcGePoint3d(ref.x + x * c - y * s, ref.y + x * s + y * c, ref.z));
    }
  }
  return Acad::eOk;
}

Adesk::Boolean AcDbText::worldDraw(AcGiWorldDraw* mode) {
  if (mode == nullptr) return Adesk::kTrue;
  // Drawing starts at m_position, not at the alignment point, so a justified text shows where the
  // last placement put it.
  const AcGeVector3d direction(std::cos(m_rotation), std::sin(m_rotation), 0.0);
  mode->geometry().text(m_position, normal(), direction, m_height, m_widthFactor, m_oblique,
                        m_text.c_str());
  return Adesk::kTrue;
}
