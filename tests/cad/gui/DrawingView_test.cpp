// The drawing view: zoom and pan arithmetic through wheel and middle-button events, texts
// drawn where the host's extents put them, the selection highlighted while it runs, and
// a grabbed picture with drawn pixels where the entities are.
#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "cad/editor/PointerInput.h"
#include "cad/editor/Selection.h"
#include "cad/gui/CommandPane.h"
#include "cad/gui/DrawingPainter.h"
#include "cad/gui/DrawingView.h"
#include "cad/gui/MainWindow.h"
#include "cad/sdk/AcDb.h"
#include "tests/cad/gui/GuiFixture.h"
#include "tests/support/AppendEntity.h"

namespace {

using cad::gui::BackgroundColor;

// Pixels of the image inside rect that differ from the background (or from other).
int Drawn(const QImage& image, const QRect& rect, const QImage* other = nullptr) {
  int count = 0;
  // Clipping keeps pixel() inside the image. A rectangle wholly off it gives an empty one, so the
  // loops do not run and the count is 0.
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      // Only image's bounds were applied above, so other must cover the same pixels: pass two
      // grabs of the same view at the same size.
      const QRgb reference = other ? other->pixel(x, y) : BackgroundColor().rgb();
      if (image.pixel(x, y) != reference) ++count;
    }
  return count;
}

// The bounding box of the image's pixels that are not background; empty when none.
QRect DrawnBox(const QImage& image) {
  // A default QRect is null, and uniting a null rectangle with another gives the other. The first
  // drawn pixel therefore sets the box by itself, and (0, 0) is not pulled into it.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != BackgroundColor().rgb()) box |= QRect(x, y, 1, 1);
  return box;
}

// The helpers use the view's transform as it is at the moment of the call, so a rectangle from
// ScreenBox holds only until the next zoom, pan or SetView.
class DrawingViewTest : public GuiFixture {
 protected:
  // The screen rectangle of a drawing box.
  QRect ScreenBox(double x1, double y1, double x2, double y2) {
    // normalized() lets the corners come in either order of x and y, and toAlignedRect() rounds
    // outwards, so the result covers the whole box and may be up to a pixel larger on each side.
    return QRectF(View().Transform().ToScreen(QPointF(x1, y2)),
                  View().Transform().ToScreen(QPointF(x2, y1)))
        .normalized()
        .toAlignedRect();
  }
  AcDbObjectId Append(AcDbEntity* entity) {
    return AppendEntity(m_documents.Current()->database()->modelSpaceId(), entity);
  }
};

TEST_F(DrawingViewTest, ZoomAndPanKeepTheDrawingUnderTheCursor) {
  ASSERT_TRUE(OpenExample());
  MakeWindow();
  cad::gui::DrawingView& view = View();
  struct Case {
    QPointF pixel;
    int angle;  // wheel eighths of a degree
  };
  // A wheel notch is 120, and each notch is to scale by 1.2: 120 gives 1.2, -240 gives 1/1.44, 360
  // gives 1.728. The view is not reset between cases, so each one starts from the zoom and pan the
  // last one left.
  const Case cases[] = {{{100, 80}, 120}, {{400, 300}, -240}, {{5, 500}, 360}, {{700, 20}, -120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixel.x() << "," << c.pixel.y() << " by " << c.angle);
    // The world point and the scale are taken before the event, because handling it changes the
    // transform they come from.
    const QPointF before = view.Transform().ToWorld(c.pixel);
    const double scale = view.Transform().Scale();
    QWheelEvent wheel(c.pixel, view.mapToGlobal(c.pixel), QPoint(), QPoint(0, c.angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent handles the event before it returns and does not take ownership, so the event may
    // live on the stack and the transform can be read on the next line.
    QCoreApplication::sendEvent(&view, &wheel);
    const QPointF after = view.Transform().ToWorld(c.pixel);
    // The tolerance is relative for coordinates beyond 1 and absolute below that, so a point near
    // zero does not demand an impossible precision.
    EXPECT_NEAR(after.x(), before.x(), 1e-9 * std::max(1.0, std::fabs(before.x())));
    EXPECT_NEAR(after.y(), before.y(), 1e-9 * std::max(1.0, std::fabs(before.y())));
    EXPECT_NEAR(view.Transform().Scale(), scale * std::pow(1.2, c.angle / 120.0), 1e-9 * scale);
    // The pick box has a fixed size in pixels, so its size in drawing units must shrink as the
    // scale grows. This checks that the editor was told of the new scale.
    EXPECT_DOUBLE_EQ(cad::editor::PickDistance(),
                     cad::gui::kPickBoxPixels / view.Transform().Scale());

    // A middle drag moves the drawing with the cursor.
    const QPoint from = c.pixel.toPoint();
    const QPoint to = from + QPoint(37, -21);
    // The world point under the press must be the one under the release, 37 pixels right and 21
    // up. It is computed from the rounded pixel, since mouse events here carry whole pixels.
    const QPointF grabbed = view.Transform().ToWorld(from);
    QTest::mousePress(&view, Qt::MiddleButton, Qt::NoModifier, from);
    QTest::mouseMove(&view, to);
    QTest::mouseRelease(&view, Qt::MiddleButton, Qt::NoModifier, to);
    EXPECT_NEAR(view.Transform().ToWorld(to).x(), grabbed.x(),
                1e-9 * std::max(1.0, std::fabs(grabbed.x())));
    EXPECT_NEAR(view.Transform().ToWorld(to).y(), grabbed.y(),
                1e-9 * std::max(1.0, std::fabs(grabbed.y())));
  }
  // A double middle click shows the extents again, inside the widget.
  QTest::mouseDClick(&view, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50));
  const QRectF extents = view.Index().Extents();
  const QRect shown = ScreenBox(extents.left(), extents.top(), extents.right(), extents.bottom());
  EXPECT_TRUE(view.rect().contains(shown))
      << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  // Fitting keeps the proportions, so only the tighter direction can fill the widget; the larger
  // of the two shares is the one tested.
  EXPECT_GT(std::max(shown.width() / double(view.width()), shown.height() / double(view.height())),
            0.9);
}

// What each kind of entity shows, at pixels where it must and must not draw.
TEST_F(DrawingViewTest, PolylinesBlocksLayersAndSpaces) {
  m_documents.NewDrawing();
  AcDbDatabase* db = m_documents.Current()->database();
  // A donut of inside diameter 0 (a rebar dot): a disc of radius 2 around (1, 0).
  auto* dot = new AcDbPolyline;
  // A bulge of 1 is a half circle, so two vertices closed make a full circle of radius 1 around
  // (1, 0). With width 2 the band reaches 1 to each side of it, from radius 0 to radius 2, and
  // leaves no hole.
  dot->addVertexAt(0, AcGePoint2d(0, 0), 1.0);
  dot->addVertexAt(1, AcGePoint2d(2, 0), 1.0);
  dot->setClosed(true);
  dot->setConstantWidth(2.0);
  Append(dot);
  // Block B: a ByBlock line along x; C holds B turned a quarter; C inserted twice as big.
  auto addBlock = [&](const wchar_t* name, AcDbEntity* content) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* record = new AcDbBlockTableRecord;
    record->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, record), Acad::eOk);
    // The record and the table are closed before the content is appended, as AppendEntity gets
    // only the record's id and not the open pointer.
    record->close();
    table->close();
    AppendEntity(id, content);
    return id;
  };
  auto* inner = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0));
  inner->setColorIndex(0);
  const AcDbObjectId b = addBlock(L"B", inner);
  auto* turned = new AcDbBlockReference(AcGePoint3d(0, 0, 0), b);
  // A quarter turn takes the line's end from (5, 0) to (0, 5). Doubled and inserted at (20, -5),
  // the line runs from (20, -5) to (20, 5), so (20, 3) lies on it and (20, 6.5) does not. Without
  // the scale it would stop at y = 0, and without the turn it would lie along y = -5.
  turned->setRotation(std::acos(-1.0) / 2);
  turned->setColorIndex(0);
  const AcDbObjectId c = addBlock(L"C", turned);
  auto* outer = new AcDbBlockReference(AcGePoint3d(20, -5, 0), c);
  outer->setScaleFactors(AcGeScale3d(2, 2, 2));
  // Index 0 is ByBlock on both the line and the inner reference, so the colour has to be passed
  // down through two levels from this index 1, red.
  outer->setColorIndex(1);
  Append(outer);
  // A line on a layer that is off, one on a frozen layer, one in paper space.
  auto addLayer = [&](const wchar_t* name, bool off, bool frozen) {
    AcDbLayerTable* table = nullptr;
    EXPECT_EQ(db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord;
    layer->setName(name);
    layer->setIsOff(off);
    layer->setIsFrozen(frozen);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, layer), Acad::eOk);
    layer->close();
    table->close();
    return id;
  };
  auto* hidden = new AcDbLine(AcGePoint3d(30, -8, 0), AcGePoint3d(40, -8, 0));
  hidden->setLayer(addLayer(L"OFF", true, false));
  Append(hidden);
  auto* frozen = new AcDbLine(AcGePoint3d(30, 8, 0), AcGePoint3d(40, 8, 0));
  frozen->setLayer(addLayer(L"FROZEN", false, true));
  Append(frozen);
  AppendEntity(db->paperSpaceId(), new AcDbLine(AcGePoint3d(0, 20, 0), AcGePoint3d(10, 20, 0)));

  MakeWindow();
  View().Transform().SetView(QPointF(15, 5), 10.0);
  QImage model = GrabView();
  auto at = [&](const QImage& image, double x, double y) { return image.pixel(Pixel(x, y)); };
  const QRgb background = BackgroundColor().rgb();
  const QRgb red = qRgb(255, 0, 0);
  struct Probe {
    const char* what;
    double x, y;
    bool drawn;
  };
  // The second and third probes test the disc's radius of 2: (2.2, 1.0) is about 1.56 from its
  // centre at (1, 0), and (3.6, 0.0) is 2.6 from it.
  const Probe probes[] = {
      {"the dot's centre", 1.0, 0.0, true},
      {"inside the dot", 2.2, 1.0, true},
      {"outside the dot", 3.6, 0.0, false},
      {"the nested line, turned and scaled", 20.0, 3.0, true},
      {"beyond its end", 20.0, 6.5, false},
      {"the line on the layer that is off", 35.0, -8.0, false},
      {"the line on the frozen layer", 35.0, 8.0, false},
      {"paper space's line", 5.0, 20.0, false},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(at(model, p.x, p.y) != background, p.drawn);
  }
  // The match is exact, so a pixel blended with the background would fail too.
  EXPECT_EQ(at(model, 20.0, 3.0), red) << "ByBlock takes the outer reference's colour";

  db->setTilemode(false);
  View().Refresh();
  // The same view is set again after the refresh, so that the probes fall on the pixels they had
  // in the first picture.
  View().Transform().SetView(QPointF(15, 5), 10.0);
  const QImage sheetView = GrabView();
  EXPECT_NE(at(sheetView, 5.0, 20.0), background) << "paper space with TILEMODE 0";
  EXPECT_EQ(at(sheetView, 1.0, 0.0), background) << "model space is not shown";
}

TEST_F(DrawingViewTest, TextsFillTheBoxOfTheHostsExtentsInEveryJustification) {
  m_documents.NewDrawing();
  MakeWindow();
  struct Case {
    const char* name;
    AcDb::TextHorzMode horizontal;
    AcDb::TextVertMode vertical;
    double rotation;
    double widthFactor;
  };
  const Case cases[] = {
      {"left", AcDb::kTextLeft, AcDb::kTextBase, 0, 1},
      {"center", AcDb::kTextCenter, AcDb::kTextBase, 0, 1},
      {"right", AcDb::kTextRight, AcDb::kTextBase, 0, 1},
      {"middle", AcDb::kTextMid, AcDb::kTextBase, 0, 1},
      {"TL", AcDb::kTextLeft, AcDb::kTextTop, 0, 1},
      {"MC", AcDb::kTextCenter, AcDb::kTextVertMid, 0, 1},
      {"BR", AcDb::kTextRight, AcDb::kTextBottom, 0, 1},
      {"TR turned", AcDb::kTextRight, AcDb::kTextTop, 0.5, 1},
      {"left narrow", AcDb::kTextLeft, AcDb::kTextBase, 0, 0.5},
      {"ML wide", AcDb::kTextLeft, AcDb::kTextVertMid, 0, 1.6},
      {"align", AcDb::kTextAlign, AcDb::kTextBase, 0, 1},
      {"fit", AcDb::kTextFit, AcDb::kTextBase, 0, 1},
  };
  // The text of the case before is erased first, since DrawnBox spans everything drawn in the view
  // and a second text would widen it.
  AcDbObjectId last;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!last.isNull()) {
      AcDbEntity* old = nullptr;
      ASSERT_EQ(acdbOpenObject(old, last, AcDb::kForWrite), Acad::eOk);
      old->erase();
      old->close();
    }
    // %%D is the code for the degree sign, so four characters are drawn, not six.
    auto* text =
        new AcDbText(AcGePoint3d(10, 10, 0), L"EHE%%D", AcDbObjectId::kNull, 5.0, c.rotation);
    text->setWidthFactor(c.widthFactor);
    text->setHorizontalMode(c.horizontal);
    text->setVerticalMode(c.vertical);
    // Aligned and fitted texts run between two points, here from the position (10, 10) to (40,
    // 10). The other justifications hang on the alignment point, except left on the baseline,
    // which stays at the position.
    text->setAlignmentPoint(c.horizontal == AcDb::kTextAlign || c.horizontal == AcDb::kTextFit
                                ? AcGePoint3d(40, 10, 0)
                                : AcGePoint3d(30, 20, 0));
    last = Append(text);
    AcDbText* placed = nullptr;
    ASSERT_EQ(acdbOpenObject(placed, last, AcDb::kForRead), Acad::eOk);
    AcDbExtents extents;
    ASSERT_EQ(placed->getGeomExtents(extents), Acad::eOk);
    placed->close();
    View().Refresh();
    View().Transform().SetView(QPointF(25, 15), 10.0);
    const QRect host = ScreenBox(extents.minPoint().x, extents.minPoint().y, extents.maxPoint().x,
                                 extents.maxPoint().y);
    const QRect drawn = DrawnBox(GrabView());
    ASSERT_FALSE(drawn.isEmpty());
    // Inside the host's box (a pixel of rounding), and filling most of it.
    EXPECT_TRUE(host.adjusted(-2, -2, 2, 2).contains(drawn))
        << "host " << host.x() << "," << host.y() << " " << host.width() << "x" << host.height()
        << ", drawn " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
        << drawn.height();
    // Being inside the box is not enough, as a speck would pass. The drawn pixels must also span
    // most of it: for a host box 200 pixels wide, more than 160.
    EXPECT_GT(drawn.width(), host.width() * 0.8);
    EXPECT_GT(drawn.height(), host.height() * 0.7);
  }
}

TEST_F(DrawingViewTest, SelectionIsHighlightedUntilItEnds) {
  ASSERT_TRUE(OpenExample());
  MakeWindow();
  // The steps fill these images by reference, so they are declared outside the steps and compared
  // only after RunHost.
  QImage before;
  QImage selected;
  QImage after;
  Then([&] { TypeLine("LIST"); });
  Then([&] {
    // This grab comes after the command has started and before the drag, so that the highlight is
    // the difference looked for in the later pictures.
    before = GrabView();
    DragBox(36, -4, 60, -51);
  });
  Then([&] {
    EXPECT_EQ(cad::editor::ActiveSelection().size(), 6u);
    selected = GrabView();
    // Escape is sent after the grab in the same step, and the next step takes the picture without
    // the selection.
    QTest::keyClick(&m_desktop->Window().Pane().Input(), Qt::Key_Escape);
  });
  Then([&] { after = GrabView(); });
  RunHost();
  // If the last step did not run, after would be null and Drawn would count 0 in it, so the check
  // that the highlight ended would pass for nothing.
  ASSERT_FALSE(after.isNull());
  const QRect column = ScreenBox(40, -48, 54, -4.5);
  const QRect elsewhere = ScreenBox(68, -50, 80, -4);
  EXPECT_GT(Drawn(selected, column, &before), 50) << "the selected column is drawn dashed";
  EXPECT_EQ(Drawn(selected, elsewhere, &before), 0) << "nothing else changed";
  EXPECT_EQ(Drawn(after, column, &before), 0) << "the highlight ended with the selection";
  EXPECT_NE(m_desktop->Transcript().find("Select objects: *Cancel*"), std::string::npos)
      << m_desktop->Transcript();
}

// The box from its first corner to the cursor: solid for a window (to the right), dashed
// for a crossing (to the left).
TEST_F(DrawingViewTest, BoxIsSolidToTheRightAndDashedToTheLeft) {
  ASSERT_TRUE(OpenExample());
  MakeWindow();
  double solid = 0;
  double dashed = 0;
  // The share of the box's top edge (between the corners' columns) in the outline's colour.
  auto edge = [&](const QImage& image, double x1, double x2, double y) {
    const QPoint a = Pixel(x1, y);
    const QPoint b = Pixel(x2, y);
    int drawn = 0;
    // Three pixels are left out at each end to keep the box's vertical sides out of the count.
    // Corners at columns 100 and 400 give 103 to 397, or 295 columns. The span must be wider than
    // six pixels, or the division below has no columns to divide by.
    const int left = std::min(a.x(), b.x()) + 3;
    const int right = std::max(a.x(), b.x()) - 3;
    // The clicked corner went through the transcript's decimals: a pixel up or down.
    for (int x = left; x <= right; ++x) {
      // A column counts once even when several of its three rows match, so the share cannot exceed
      // 1.
      bool outline = false;
      for (int y = a.y() - 1; y <= a.y() + 1; ++y)
        outline = outline || image.pixel(x, y) == qRgb(230, 230, 230);
      drawn += outline ? 1 : 0;
    }
    return drawn / double(right - left + 1);
  };
  Then([&] { TypeLine("LIST"); });
  Then([&] { ClickAt(100, -10); });  // empty space between the rows: a box starts
  Then([&] {
    // The first corner stays at (100, -10) for both pictures. Moving the cursor from x = 130 to x
    // = 70 crosses it and turns the window into a crossing without another click.
    MoveTo(130, -50);
    solid = edge(GrabView(), 100, 130, -10);
    MoveTo(70, -50);
    dashed = edge(GrabView(), 70, 100, -10);
    QTest::keyClick(&m_desktop->Window().Pane().Input(), Qt::Key_Escape);
  });
  RunHost();
  EXPECT_GT(solid, 0.95);
  EXPECT_LT(dashed, 0.85);
  // The lower bound shows that an edge was there: with no box at all the share would be 0 and
  // would pass the upper bound alone.
  EXPECT_GT(dashed, 0.3);
}

TEST_F(DrawingViewTest, PictureHasDrawnPixelsWhereTheEntitiesAre) {
  ASSERT_TRUE(OpenExample());
  MakeWindow();
  const std::string path = (m_dir / "window.png").string();
  ASSERT_TRUE(m_desktop->Window().grab().save(QString::fromStdString(path)));
  QImage picture(QString::fromStdString(path));
  ASSERT_FALSE(picture.isNull());
  // The picture is of the whole window while ScreenBox answers in the view's own pixels, so each
  // box is shifted by the view's place in the window.
  const QPoint offset = View().mapTo(&m_desktop->Window(), QPoint(0, 0));
  int texts = 0;
  const cad::gui::SceneIndex& index = View().Index();
  index.Query(View().Transform().VisibleWorld(), [&](const cad::gui::SceneIndex::Entry& e) {
    // A pixel around the box, so that a line along a pixel boundary is inside it.
    const QRect box =
        ScreenBox(e.minX, e.minY, e.maxX, e.maxY).translated(offset).adjusted(-1, -1, 1, 1);
    // More than a twentieth of the box must be drawn. The division is whole: a box of 60 by 12
    // pixels has 720, so at least 37 must differ from the background.
    EXPECT_GT(Drawn(picture, box), box.width() * box.height() / 20)
        << "entity box " << box.x() << "," << box.y() << " world " << e.minX << "," << e.minY << " "
        << e.maxX << "," << e.maxY;
    // Every entry the query reports is counted, whatever its kind, to be compared with the space's
    // entities below.
    ++texts;
  });
  std::size_t entities = 0;
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(
      acdbOpenObject(space, m_documents.Current()->database()->modelSpaceId(), AcDb::kForRead),
      Acad::eOk);
  // Erased entities can still be listed by the record, so they are left out of the count.
  for (const AcDbObjectId& id : space->entityIds()) entities += id.isErased() ? 0 : 1;
  space->close();
  EXPECT_EQ(static_cast<std::size_t>(texts), entities) << "every entity is in view";
  // Between two rows of digits (no descenders) there is only background.
  EXPECT_EQ(Drawn(picture, ScreenBox(38, -12.3, 60, -8.2).translated(offset).adjusted(0, 2, 0, -2)),
            0);
}

}  // namespace
