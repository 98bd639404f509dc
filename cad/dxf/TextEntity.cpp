// TEXT: a single-line text.
#include "cad/dxf/Entities.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

namespace {

// Applies one group to text. A code without a case here is ignored, so an unfamiliar group does
// not stop the reading.
void ReadTextGroup(AcDbText* text, int code, std::size_t i, const GroupSource& source) {
  ValueReader& values = source.values;
  switch (code) {
    case 1:
      text->setTextString(values.Text(i).c_str());
      break;
    case 7: {
      AcDbObjectId style = source.names.Style(source.image.Value(i), source.codec);
      // A name that resolves to no style leaves the text's style as it was.
      if (!style.isNull()) text->setTextStyle(style);
      break;
    }
    case 39:
      text->setThickness(values.Real(i));
      break;
    case 40:
      text->setHeight(values.Real(i));
      break;
    case 41:
      text->setWidthFactor(values.Real(i));
      break;
    case 50:
      // Angles are in degrees in the file and in radians in the object, so 90 becomes about
      // 1.5708. SpellText passes the same factor when it writes them.
      text->setRotation(values.Real(i) * kDegree);
      break;
    case 51:
      text->setOblique(values.Real(i) * kDegree);
      break;
    case 71: {
      // Bit 2 mirrors in X and bit 4 in Y, so 6 means both; other bits are dropped. SpellText
      // builds the value from the same two bits.
      long long flags = values.Integer(i);
      text->mirrorInX((flags & 2) != 0);
      text->mirrorInY((flags & 4) != 0);
      break;
    }
    case 72: {
      long long mode = values.Integer(i);
      // The range is checked before the cast, so a mode outside 0 to 5 never becomes an enum value
      // and the text keeps the mode it had.
      if (mode >= 0 && mode <= 5) text->setHorizontalMode(static_cast<AcDb::TextHorzMode>(mode));
      break;
    }
    case 73: {
      long long mode = values.Integer(i);
      if (mode >= 0 && mode <= 3) text->setVerticalMode(static_cast<AcDb::TextVertMode>(mode));
      break;
    }
    default:
      break;
  }
}

// Creates the text and returns it as a raw pointer, so the caller takes it over. The points and
// the normal are gathered in locals while the groups are read, and set once reading is over.
AcDbEntity* ReadText(const GroupSource& source) {
  auto* text = new AcDbText();
  Point position, alignment, normal;
  ReadGroups(source, position, alignment, normal,
             [&](int code, std::size_t i) { ReadTextGroup(text, code, i, source); });
  // A text without a style group is in STANDARD, as DXF defines.
  if (!source.fields.Find(7)) {
    AcDbObjectId standard = source.names.Style(L"Standard");
    if (!standard.isNull()) text->setTextStyle(standard);
  }
  text->setPosition(position.ToPoint());
  // Without an alignment point in the file the position serves for both.
  text->setAlignmentPoint(alignment.seen ? alignment.ToPoint() : position.ToPoint());
  text->setNormal(normal.ToVector());
  ReadCommon(text, source);
  return text;
}

// Appends the groups of a text to out, for a whole entity or for its changed properties, as c
// decides. The conditions passed along compare each property with its default, such as rotation 0
// or width factor 1.
void SpellText(const AcDbEntity* entity, const Changes& c, const Speller& s,
               std::vector<GroupOut>& out) {
  const AcDbText* t = AcDbText::cast(entity);
  // One bit stands for several properties: each is spelled, and the writer keeps those
  // the file already spells so.
  auto shape = [&](bool needed) { return c.Spell(AcDbText::kShapeChanged, needed); };
  if (shape(t->thickness() != 0)) SpellReal(out, 2, 39, t->thickness(), 0);
  if (c.Spell(AcDbText::kPositionChanged, true)) SpellPoint(out, 2, 10, t->position());
  if (shape(true)) SpellReal(out, 2, 40, t->height(), c.IsAll() ? -1 : 1.0);
  if (c.Spell(AcDbText::kStringChanged, true))
    out.push_back({2, 1, s.Text(t->textStringValue()), false});
  if (shape(t->rotation() != 0)) SpellReal(out, 2, 50, t->rotation(), 0, kDegree);
  if (shape(t->widthFactor() != 1)) SpellReal(out, 2, 41, t->widthFactor(), 1);
  if (shape(t->oblique() != 0)) SpellReal(out, 2, 51, t->oblique(), 0, kDegree);
  if (c.Spell(AcDbText::kStyleChanged, !t->textStyle().isNull()))
    out.push_back({2, 7, s.Text(RecordName(t->textStyle())), false});
  const int generation = (t->isMirroredInX() ? 2 : 0) | (t->isMirroredInY() ? 4 : 0);
  if (shape(generation != 0)) SpellInteger(out, 2, 71, generation, 0);
  if (shape(t->horizontalMode() != AcDb::kTextLeft))
    SpellInteger(out, 2, 72, t->horizontalMode(), AcDb::kTextLeft);
  // The alignment point counts only for a justified text (a file may lack it while the
  // text is not): a change of justification spells it too.
  const bool alignmentUsed = !t->isDefaultAlignment();
  // When a left-aligned text becomes centred, the alignment bit may be clear while the shape bit
  // is set; the second test then spells the point. For a whole entity the first test alone
  // decides.
  if (c.Spell(AcDbText::kAlignmentChanged, alignmentUsed) || (!c.IsAll() && shape(alignmentUsed)))
    SpellPoint(out, 2, 11, t->alignmentPoint(), !alignmentUsed);
  SpellNormal(out, c, AcDbText::kShapeChanged, t->normal());
  if (shape(t->verticalMode() != AcDb::kTextBase))
    SpellInteger(out, 3, 73, t->verticalMode(), AcDb::kTextBase);
}

}  // namespace

// StringEdits::Pick compares the address of this object to recognise a plain text, so the program
// must have just one. A const at namespace scope is local to its file by default; extern gives it
// external linkage.
extern const EntityKind kTextKind = {"TEXT",    &AcDbText::desc, "AcDbText", "AcDbText",
                                     &ReadText, &SpellText,      nullptr};

}  // namespace cad::dxf
