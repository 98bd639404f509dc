// TEXT: a single-line text.
#include "cad/dxf/Entities.h"
#include "cad/sdk/AcDbText.h"

namespace cad::dxf {

namespace {

void ReadTextGroup(AcDbText* text, int code, std::size_t i, const GroupSource& source) {
  ValueReader& values = source.values;
  switch (code) {
    case 1:
      text->setTextString(values.Text(i).c_str());
      break;
    case 7: {
      AcDbObjectId style = source.names.Style(source.image.Value(i), source.codec);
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
      text->setRotation(values.Real(i) * kDegree);
      break;
    case 51:
      text->setOblique(values.Real(i) * kDegree);
      break;
    case 71: {
      long long flags = values.Integer(i);
      text->mirrorInX((flags & 2) != 0);
      text->mirrorInY((flags & 4) != 0);
      break;
    }
    case 72: {
      long long mode = values.Integer(i);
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
  text->setAlignmentPoint(alignment.seen ? alignment.ToPoint() : position.ToPoint());
  text->setNormal(normal.ToVector());
  ReadCommon(text, source);
  return text;
}

void SpellText(const AcDbEntity* beforeEntity, const AcDbEntity* afterEntity, const Speller& s,
               std::vector<GroupOut>& out) {
  const AcDbText* before = AcDbText::cast(beforeEntity);
  const AcDbText* after = AcDbText::cast(afterEntity);
  const AcDbText defaults;
  const AcDbText* base = before != nullptr ? before : &defaults;
  const bool all = before == nullptr;
  if (base->thickness() != after->thickness())
    out.push_back({2, 39, FormatReal(after->thickness())});
  if (all || !SamePoint(base->position(), after->position()))
    SpellPoint(out, 2, 10, after->position());
  if (all || base->height() != after->height()) out.push_back({2, 40, FormatReal(after->height())});
  if (all || base->textStringValue() != after->textStringValue())
    out.push_back({2, 1, s.Text(after->textStringValue())});
  if (base->rotation() != after->rotation())
    out.push_back({2, 50, FormatReal(after->rotation() / kDegree)});
  if (base->widthFactor() != after->widthFactor())
    out.push_back({2, 41, FormatReal(after->widthFactor())});
  if (base->oblique() != after->oblique())
    out.push_back({2, 51, FormatReal(after->oblique() / kDegree)});
  if (all ? !after->textStyle().isNull() : base->textStyle() != after->textStyle()) {
    out.push_back({2, 7, s.Text(RecordName(after->textStyle()))});
  }
  auto generation = [](const AcDbText* t) {
    return (t->isMirroredInX() ? 2 : 0) | (t->isMirroredInY() ? 4 : 0);
  };
  if (generation(base) != generation(after))
    out.push_back({2, 71, FormatInteger(generation(after))});
  if (base->horizontalMode() != after->horizontalMode())
    out.push_back({2, 72, FormatInteger(after->horizontalMode())});
  const bool alignmentUsed = !after->isDefaultAlignment();
  if (all ? alignmentUsed
          : !SamePoint(base->alignmentPoint(), after->alignmentPoint()) &&
                (alignmentUsed || !base->isDefaultAlignment())) {
    SpellPoint(out, 2, 11, after->alignmentPoint());
  }
  SpellNormal(out, base->normal(), after->normal());
  if (base->verticalMode() != after->verticalMode())
    out.push_back({3, 73, FormatInteger(after->verticalMode())});
}

}  // namespace

extern const EntityKind kTextKind = {"TEXT",    &AcDbText::desc, "AcDbText", "AcDbText",
                                     &ReadText, &SpellText,      nullptr};

}  // namespace cad::dxf
