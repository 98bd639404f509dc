/*
 * Compares the boxes of text, polylines and block references with corners worked out by hand, and
 * checks which characters the control codes in a text turn into. The cases sit in tables, and
 * ExpectBox compares the corners of each result. The two halves meet in the text boxes, whose
 * width depends on the characters shown and not on the raw string. Text and polylines are measured
 * without a database; block references need one, since their contents are found through the
 * block's id.
 */
#include <array>
#include <cmath>
#include <initializer_list>

#include "cad/db/TextDisplay.h"
#include "tests/cad/db/DbFixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Absorbs rounding, for instance from a turn by kPi / 2, whose cosine is not exactly zero in
// floating point.
constexpr double kTol = 1e-9;

// Looks at x and y only; z is not compared.
void ExpectBox(const AcDbExtents& ext, double x0, double y0, double x1, double y1) {
  EXPECT_NEAR(ext.minPoint().x, x0, kTol);
  EXPECT_NEAR(ext.minPoint().y, y0, kTol);
  EXPECT_NEAR(ext.maxPoint().x, x1, kTol);
  EXPECT_NEAR(ext.maxPoint().y, y1, kTol);
}

// Inputs of one text and the corners expected. A plain letter is as wide as height times
// widthFactor, a CJK or full-width character twice that. Two letters at height 2.5 span 5, so a
// left-justified text at x = 10 ends at 15.
struct TextBoxCase {
  const char* name;
  const wchar_t* text;
  double height;
  double widthFactor;
  AcDb::TextHorzMode horz;
  AcDb::TextVertMode vert;
  // Anchors the left baseline rows. The centered, right, middle, top and bottom rows are anchored
  // at alignment instead, and the aligned and fit rows run from position to alignment.
  AcGePoint3d position;
  AcGePoint3d alignment;
  // In radians, counter-clockwise about the anchor: ABC at height 1, turned a quarter from the
  // origin, covers x from -1 to 0 and y from 0 to 3.
  double rotation;
  double x0, y0, x1, y1;
};

// The fit row runs from (0, 0) to (3, 4), a length of 5. Its height of 1 points along (-0.8, 0.6),
// so the upper corners are (-0.8, 0.6) and (2.2, 4.6), and the box spans -0.8 to 3 and 0 to 4.6.
// An empty string has no width but keeps its height. In the first control code row the string
// shows five characters: the diameter sign, 1, 2, a percent sign and the degree sign.
const TextBoxCase kTextBoxes[] = {
    {"left on baseline",
     L"AB",
     2.5,
     1.0,
     AcDb::kTextLeft,
     AcDb::kTextBase,
     {10, 20, 0},
     {},
     0,
     10,
     20,
     15,
     22.5},
    {"width factor",
     L"AB",
     2.0,
     0.5,
     AcDb::kTextLeft,
     AcDb::kTextBase,
     {10, 20, 0},
     {},
     0,
     10,
     20,
     12,
     22},
    {"CJK characters are double width",
     L"\u6570\u91cf",
     2.0,
     1.0,
     AcDb::kTextLeft,
     AcDb::kTextBase,
     {10, 20, 0},
     {},
     0,
     10,
     20,
     18,
     22},
    {"mixed widths",
     L"A\u6570",
     2.0,
     1.0,
     AcDb::kTextLeft,
     AcDb::kTextBase,
     {10, 20, 0},
     {},
     0,
     10,
     20,
     16,
     22},
    {"full-width digit",
     L"\uff11",
     1.0,
     1.0,
     AcDb::kTextLeft,
     AcDb::kTextBase,
     {0, 0, 0},
     {},
     0,
     0,
     0,
     2,
     1},
    {"center",
     L"ABCD",
     1.0,
     1.0,
     AcDb::kTextCenter,
     AcDb::kTextBase,
     {0, 0, 0},
     {10, 20, 0},
     0,
     8,
     20,
     12,
     21},
    {"right",
     L"ABCD",
     1.0,
     1.0,
     AcDb::kTextRight,
     AcDb::kTextBase,
     {0, 0, 0},
     {10, 20, 0},
     0,
     6,
     20,
     10,
     21},
    {"middle",
     L"ABCD",
     2.0,
     1.0,
     AcDb::kTextMid,
     AcDb::kTextBase,
     {0, 0, 0},
     {10, 20, 0},
     0,
     6,
     19,
     14,
     21},
    {"top left",
     L"AB",
     1.0,
     1.0,
     AcDb::kTextLeft,
     AcDb::kTextTop,
     {0, 0, 0},
     {10, 20, 0},
     0,
     10,
     19,
     12,
     20},
    {"middle right",
     L"AB",
     2.0,
     1.0,
     AcDb::kTextRight,
     AcDb::kTextVertMid,
     {0, 0, 0},
     {10, 20, 0},
     0,
     6,
     19,
     10,
     21},
    {"bottom center",
     L"AB",
     1.0,
     1.0,
     AcDb::kTextCenter,
     AcDb::kTextBottom,
     {0, 0, 0},
     {10, 20, 0},
     0,
     9,
     20,
     11,
     21},
    {"turned a quarter",
     L"ABC",
     1.0,
     1.0,
     AcDb::kTextLeft,
     AcDb::kTextBase,
     {0, 0, 0},
     {},
     kPi / 2,
     -1,
     0,
     0,
     3},
    {"center turned a half",
     L"AB",
     1.0,
     1.0,
     AcDb::kTextCenter,
     AcDb::kTextBase,
     {0, 0, 0},
     {5, 5, 0},
     kPi,
     4,
     4,
     6,
     5},
    {"aligned runs between its points",
     L"AB",
     2.0,
     1.0,
     AcDb::kTextAlign,
     AcDb::kTextBase,
     {0, 0, 0},
     {10, 0, 0},
     0,
     0,
     0,
     10,
     2},
    {"fit along a slope",
     L"AB",
     1.0,
     1.0,
     AcDb::kTextFit,
     AcDb::kTextBase,
     {0, 0, 0},
     {3, 4, 0},
     0,
     -0.8,
     0,
     3,
     4.6},
    {"empty string",
     L"",
     2.5,
     1.0,
     AcDb::kTextLeft,
     AcDb::kTextBase,
     {10, 20, 0},
     {},
     0,
     10,
     20,
     10,
     22.5},
    {"control codes are one character",
     L"%%C12%%%%%D",
     1.0,
     1.0,
     AcDb::kTextLeft,
     AcDb::kTextBase,
     {0, 0, 0},
     {},
     0,
     0,
     0,
     5,
     1},
    {"grade code and underline switch",
     L"%%13225%%u",
     1.0,
     1.0,
     AcDb::kTextLeft,
     AcDb::kTextBase,
     {0, 0, 0},
     {},
     0,
     0,
     0,
     3,
     1},
};

TEST(TextExtents, BoxFollowsHeightWidthJustificationAndRotation) {
  for (const TextBoxCase& c : kTextBoxes) {
    SCOPED_TRACE(c.name);
    AcDbText text(c.position, c.text);
    text.setHeight(c.height);
    text.setWidthFactor(c.widthFactor);
    text.setHorizontalMode(c.horz);
    text.setVerticalMode(c.vert);
    // Set for each row, but the left baseline rows pass a default point and their boxes must still
    // follow position.
    text.setAlignmentPoint(c.alignment);
    text.setRotation(c.rotation);
    AcDbExtents ext;
    ASSERT_EQ(text.getGeomExtents(ext), Acad::eOk);
    ExpectBox(ext, c.x0, c.y0, c.x1, c.y1);
  }
}

// Each vertex is x, y, bulge and width. The polyline is in no database, so the caller has to
// delete it.
AcDbPolyline* Polyline(std::initializer_list<std::array<double, 4>> vertices, bool closed) {
  auto* pl = new AcDbPolyline;
  unsigned int i = 0;
  // The one width is passed twice, as start and end width, so segments do not taper.
  for (const auto& v : vertices) pl->addVertexAt(i++, AcGePoint2d(v[0], v[1]), v[2], v[3], v[3]);
  pl->setClosed(closed);
  return pl;
}

TEST(PolylineExtents, ArcsAndWidthsAreInside) {
  struct Case {
    const char* name;
    AcDbPolyline* pl;
    double x0, y0, x1, y1;
  };
  // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle,
  // counter-clockwise when positive. The donut's two halves form a circle of radius 1 about (5,
  // 5); half the width of 0.5 adds 0.25, giving 5 - 1.25 = 3.75 and 6.25. The wide straight
  // segment grows by 1 on each side, its ends included.
  const Case cases[] = {
      {"donut", Polyline({{4, 5, 1, 0.5}, {6, 5, 1, 0.5}}, true), 3.75, 3.75, 6.25, 6.25},
      {"open straight", Polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 5, 0, 0}}, false), 0, 0, 10, 5},
      {"counter-clockwise half circle dips below", Polyline({{0, 0, 1, 0}, {2, 0, 0, 0}}, false), 0,
       -1, 2, 0},
      {"clockwise half circle rises above", Polyline({{0, 0, -1, 0}, {2, 0, 0, 0}}, false), 0, 0, 2,
       1},
      {"wide straight segment", Polyline({{0, 0, 0, 2}, {10, 0, 0, 2}}, false), -1, -1, 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbExtents ext;
    ASSERT_EQ(c.pl->getGeomExtents(ext), Acad::eOk);
    ExpectBox(ext, c.x0, c.y0, c.x1, c.y1);
    delete c.pl;
  }
  // With no vertices there is nothing to measure, which is reported as a status and not as a box
  // at the origin.
  AcDbPolyline empty;
  AcDbExtents ext;
  EXPECT_EQ(empty.getGeomExtents(ext), Acad::eInvalidExtents);
}

class BlockExtents : public DbFixture {};

TEST_F(BlockExtents, ReferenceBoxIsTheTransformedContents) {
  // The origin matches the line's start, so relative to the insertion point the contents run from
  // (0, 0) to (2, 0).
  const AcDbObjectId b = AddBlock(L"B", AcGePoint3d(1, 1, 0));
  Add(new AcDbLine(AcGePoint3d(1, 1, 0), AcGePoint3d(3, 1, 0)), b);
  const AcDbObjectId empty = AddBlock(L"EMPTY");
  const AcDbObjectId c = AddBlock(L"C");
  Add(new AcDbBlockReference(AcGePoint3d(0, 0, 0), b), c);
  // Holds a reference to itself, so a measurement that simply followed references would never end.
  const AcDbObjectId self = AddBlock(L"SELF");
  Add(new AcDbBlockReference(AcGePoint3d(1, 0, 0), self), self);

  struct Case {
    const char* name;
    AcDbObjectId block;
    AcGePoint3d at;
    double scale;
    double rotation;
    double x0, y0, x1, y1;
  };
  // Contents are taken relative to the block's origin, then scaled, turned and moved. In the
  // second row (2, 0) becomes (4, 0), then (0, 4), and lands at (10, 14).
  const Case cases[] = {
      {"moved by the block's origin", b, {10, 10, 0}, 1, 0, 10, 10, 12, 10},
      {"scaled and turned", b, {10, 10, 0}, 2, kPi / 2, 10, 10, 10, 14},
      {"empty block: the insertion point", empty, {7, 8, 0}, 1, 0, 7, 8, 7, 8},
      {"nested reference", c, {100, 0, 0}, 1, 0, 100, 0, 102, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The reference itself is never appended; the id of its block is enough to reach the contents.
    AcDbBlockReference ref(k.at, k.block);
    ref.setScaleFactors(AcGeScale3d(k.scale));
    ref.setRotation(k.rotation);
    AcDbExtents ext;
    ASSERT_EQ(ref.getGeomExtents(ext), Acad::eOk);
    ExpectBox(ext, k.x0, k.y0, k.x1, k.y1);
  }
  AcDbBlockReference selfRef(AcGePoint3d(0, 0, 0), self);
  AcDbExtents ext;
  EXPECT_EQ(selfRef.getGeomExtents(ext), Acad::eOk)
      << "a block that holds itself is measured, not looped";
  EXPECT_FALSE(ext.isEmpty());
}

TEST(TextDisplay, ControlCodesShowAsTheirCharacters) {
  // Letter codes work in either case, and the underline and overline switches vanish. A numeric
  // code takes exactly three digits, so %%13225 is code 132 followed by 25. What forms no known
  // code is shown as typed.
  const struct {
    const wchar_t* raw;
    const wchar_t* shown;
  } cases[] = {
      {L"%%C12", L"\u230012"}, {L"%%c12%%d%%p1", L"\u230012\u00b0\u00b11"},
      {L"100%%%", L"100%"},    {L"%%13225", L"\u216225"},
      {L"%%065%%066", L"AB"},  {L"%%007", L"\ufffd"},
      {L"%%uL=1%%O", L"L=1"},  {L"%%X %%1 %%12", L"%%X %%1 %%12"},
      {L"%%", L"%%"},          {L"%", L"%"},
      {L"%%%%", L"%%"},        {L"\u6570%%C", L"\u6570\u2300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.raw)));
    EXPECT_EQ(cad::DisplayedText(c.raw), c.shown);
  }
}

}  // namespace
