/*
 * Checks where a text's start position lies relative to its alignment point, which values its
 * setters refuse, and how its modified flag behaves. A text appended through DbFixture's Add
 * belongs to the database, so the tests reopen it by id. An edit is made with the text open for
 * write; the position follows when that open is closed, so the result is read in a later open.
 */
#include <cmath>
#include <string>

#include "tests/cad/db/DbFixture.h"

namespace {

class Text : public DbFixture {};

// Returns a text the caller must hand over or delete. adjustAlignment comes last because the
// position depends on the string, height, modes and alignment point set before it, and appending
// the text does not work it out.
AcDbText* Justified(AcDb::TextHorzMode horz, AcDb::TextVertMode vert,
                    const AcGePoint3d& alignment) {
  auto* t = new AcDbText(AcGePoint3d(0, 0, 0), L"ABCD");
  t->setHeight(1.0);
  t->setHorizontalMode(horz);
  t->setVerticalMode(vert);
  t->setAlignmentPoint(alignment);
  t->adjustAlignment();
  return t;
}

TEST_F(Text, PositionFollowsTheAlignmentPointWhenAChangedTextIsClosed) {
  struct Case {
    const char* name;
    AcDb::TextHorzMode horz;
    AcDb::TextVertMode vert;
    double px, py;  // position for "ABCD", height 1, aligned at (10, 20)
  };
  // "ABCD" at height 1 is 4 wide. Centred on x = 10 it starts at 10 - 2 = 8, right-aligned at 10 -
  // 4 = 6. Middle modes lower the baseline by half the height to 19.5, top by the whole height to
  // 19.
  const Case cases[] = {
      {"center", AcDb::kTextCenter, AcDb::kTextBase, 8, 20},
      {"right", AcDb::kTextRight, AcDb::kTextBase, 6, 20},
      {"middle", AcDb::kTextMid, AcDb::kTextBase, 8, 19.5},
      {"top right", AcDb::kTextRight, AcDb::kTextTop, 6, 19},
      {"middle left", AcDb::kTextLeft, AcDb::kTextVertMid, 10, 19.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AcDbObjectId id = Add(Justified(c.horz, c.vert, AcGePoint3d(10, 20, 0)));
    AcDbText* t = nullptr;
    ASSERT_EQ(acdbOpenObject(t, id, AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(t->position().x, c.px, 1e-12);
    EXPECT_NEAR(t->position().y, c.py, 1e-12);
    t->close();

    // Writing the same alignment point back leaves the text where it was.
    ASSERT_EQ(acdbOpenObject(t, id, AcDb::kForWrite), Acad::eOk);
    t->setTextString(L"ABCD");
    t->setAlignmentPoint(AcGePoint3d(10, 20, 0));
    t->close();
    ASSERT_EQ(acdbOpenObject(t, id, AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(t->position().x, c.px, 1e-12);
    EXPECT_NEAR(t->position().y, c.py, 1e-12);
    t->close();

    // A longer string around the same alignment point moves the start of the baseline.
    ASSERT_EQ(acdbOpenObject(t, id, AcDb::kForWrite), Acad::eOk);
    t->setTextString(L"ABCDEFGH");
    t->close();
    ASSERT_EQ(acdbOpenObject(t, id, AcDb::kForRead), Acad::eOk);
    // The string grows from 4 to 8 wide. A right-aligned start moves left by all 4 added units, a
    // centred one by half of them, and a left-aligned one stays.
    const double shift = c.horz == AcDb::kTextRight ? 4 : (c.horz == AcDb::kTextLeft ? 0 : 2);
    EXPECT_NEAR(t->position().x, c.px - shift, 1e-12);
    EXPECT_EQ(t->alignmentPoint(), AcGePoint3d(10, 20, 0));
    t->close();
  }
}

TEST_F(Text, LeftAlignedAndFitTextsKeepTheirPosition) {
  struct Case {
    const char* name;
    AcDb::TextHorzMode horz;
  };
  // These modes start at the position itself, so the far alignment point at x = 30 must not pull
  // the text along. Left counts here only with the baseline as vertical mode; "middle left" in the
  // test above does follow its alignment point.
  const Case cases[] = {
      {"left", AcDb::kTextLeft}, {"aligned", AcDb::kTextAlign}, {"fit", AcDb::kTextFit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* t = new AcDbText(AcGePoint3d(1, 2, 0), L"AB");
    t->setHorizontalMode(c.horz);
    t->setAlignmentPoint(AcGePoint3d(30, 2, 0));
    const AcDbObjectId id = Add(t);
    AcDbText* w = nullptr;
    ASSERT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eOk);
    w->setTextString(L"ABCDEF");
    w->close();
    ASSERT_EQ(acdbOpenObject(w, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(w->position(), AcGePoint3d(1, 2, 0));
    w->close();
  }
}

TEST_F(Text, PositionReadFromAFileIsNotRecomputedOnAppend) {
  auto* t = new AcDbText(AcGePoint3d(0, 0, 0), L"ABCD");
  t->setHorizontalMode(AcDb::kTextCenter);
  t->setAlignmentPoint(AcGePoint3d(10, 20, 0));
  // Append must keep this value. Recomputing it would shift texts of a drawing that had merely
  // been read.
  t->setPosition(AcGePoint3d(7.9, 20, 0));  // as a font other than ours would place it
  const AcDbObjectId id = Add(t);
  AcDbText* r = nullptr;
  ASSERT_EQ(acdbOpenObject(r, id, AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(r->position(), AcGePoint3d(7.9, 20, 0));
  r->close();
}

TEST_F(Text, SettersRefuseValuesNoTextCanHave) {
  struct Case {
    const char* name;
    Acad::ErrorStatus (*set)(AcDbText&);
  };
  // Each entry tries one bad value. The oblique angle of 1.6 radians lies just past a right angle
  // (about 1.571), and the cast makes a mode outside the enumeration.
  const Case cases[] = {
      {"zero height", [](AcDbText& t) { return t.setHeight(0.0); }},
      {"negative height", [](AcDbText& t) { return t.setHeight(-2.0); }},
      {"height not a number", [](AcDbText& t) { return t.setHeight(NAN); }},
      {"zero width factor", [](AcDbText& t) { return t.setWidthFactor(0.0); }},
      {"infinite rotation", [](AcDbText& t) { return t.setRotation(INFINITY); }},
      {"steep oblique", [](AcDbText& t) { return t.setOblique(1.6); }},
      {"null string", [](AcDbText& t) { return t.setTextString(nullptr); }},
      {"zero normal", [](AcDbText& t) { return t.setNormal(AcGeVector3d()); }},
      {"unknown mode",
       [](AcDbText& t) { return t.setHorizontalMode(static_cast<AcDb::TextHorzMode>(6)); }},
      {"a layer id as style", [](AcDbText& t) { return t.setTextStyle(t.layerId()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcDbText t(AcGePoint3d(1, 1, 0), L"keep");
    // The defaults give the text a layer, whose id the last case tries as a style, and the height
    // of 2.5 checked below. They also count as changes, so the flag is cleared after them.
    t.setDatabaseDefaults();
    t.clearModified();
    // A refused value must leave no trace, neither in the properties nor in the modified flag.
    EXPECT_EQ(c.set(t), Acad::eInvalidInput);
    EXPECT_FALSE(t.isModified());
    EXPECT_EQ(t.height(), 2.5);
    EXPECT_EQ(t.widthFactor(), 1.0);
    EXPECT_EQ(t.rotation(), 0.0);
    EXPECT_EQ(std::wstring(t.textString()), L"keep");
    EXPECT_EQ(t.horizontalMode(), AcDb::kTextLeft);
  }
}

TEST_F(Text, ModifiedFlagAndFileRecordServeTheFileLayer) {
  auto* t = new AcDbText(AcGePoint3d(), L"a");
  t->setFileRecord(41);
  const AcDbObjectId id = Add(t);
  AcDbText* w = nullptr;
  ASSERT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eOk);
  // A newly appended text counts as modified until the flag is cleared.
  EXPECT_TRUE(w->isModified());
  w->clearModified();
  w->close();
  ASSERT_EQ(acdbOpenObject(w, id, AcDb::kForWrite), Acad::eOk);
  EXPECT_FALSE(w->isModified()) << "opening for write alone changes nothing";
  w->setRotation(0.5);
  EXPECT_TRUE(w->isModified());
  // The record number set before the append survives both the append and later edits.
  EXPECT_EQ(w->fileRecord(), 41u);
  w->close();
}

}  // namespace
