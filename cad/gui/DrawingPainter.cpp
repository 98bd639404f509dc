/*
 * Turns database entities into pixels. PaintIndex opens what the index finds in the visible world
 * and hands it to PaintEntity, which settles visibility and colour and picks a routine by type;
 * PaintBlock calls PaintEntity again with the block's transform composed in front. Plain strokes
 * end in Line, which takes pixel coordinates and either writes into the image or batches by
 * colour. FlushLines draws the batches, so both public paint methods finish with it. Layer looks
 * are cached by LoadLayers, which has to run before entities are painted.
 */
#include "cad/gui/DrawingPainter.h"

#include <cmath>
#include <numbers>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>

#include "cad/db/TextDisplay.h"
#include "cad/gui/Aci.h"

namespace cad::gui {
namespace {

// Entities listed by the index have depth 0, so references are expanded at depths 0 to 15 and one
// at depth 16 draws nothing.
constexpr int kMaxBlockDepth = 16;
// The pixel size the text font is measured at; runs are scaled from it.
constexpr int kFontPixels = 64;
constexpr double kSmallTextPixels = 2.0;

QColor HighlightColor() { return QColor(80, 160, 255); }

// Built once, on the first call, and used both for measuring and for drawing, so the metrics
// PaintRun scales by belong to the glyphs it paints. A QFont needs the GUI application to exist by
// then. Hinting is off because shapes fitted to the 64-pixel grid would look distorted once
// scaled.
const QFont& TextFont() {
  static const QFont font = [] {
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(kFontPixels);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
  }();
  return font;
}

QString ToQString(const std::wstring& text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Cosmetic width 0 keeps the line one pixel wide under any transform.
QPen DashedPen(const QColor& color) {
  QPen pen(color, 0, Qt::DashLine);
  pen.setCosmetic(true);
  return pen;
}

// toScreen is always affine: map without QTransform's general (projective) path.
inline QPointF Map(const QTransform& t, double x, double y) {
  // Qt multiplies row vectors, so x uses m11 and m21, not m11 and m12. The projective terms are
  // ignored and a projective transform would map wrongly.
  return QPointF(t.m11() * x + t.m21() * y + t.dx(), t.m12() * x + t.m22() * y + t.dy());
}
inline QPointF Map(const QTransform& t, const QPointF& p) { return Map(t, p.x(), p.y()); }

// The source matrix multiplies column vectors and holds its translation in the fourth column,
// while QTransform multiplies row vectors. The 2x2 part is therefore passed transposed; the z row
// and column are dropped, which projects onto the XY plane.
QTransform ToQTransform(const AcGeMatrix3d& m) {
  return QTransform(m.entry[0][0], m.entry[1][0], m.entry[0][1], m.entry[1][1], m.entry[0][3],
                    m.entry[1][3]);
}

// The arc of a bulge from a to b as points (b included, a not).
void AppendArc(std::vector<QPointF>& points, const QPointF& a, const QPointF& b, double bulge) {
  // A bulge is the tangent of a quarter of the arc's angle: bulge 1 gives a sweep of pi, a half
  // circle whose radius is half the chord. Bulge 0 would make the radius below a division by zero,
  // so callers add straight segments themselves.
  const double sweep = 4.0 * std::atan(bulge);
  const QPointF chord = b - a;
  const double length = std::hypot(chord.x(), chord.y());
  // Coincident ends give no chord direction to divide by. Nothing is lost, as the caller's list
  // already ends at a, the same point.
  if (length == 0.0) return;
  const double radius = length / (2.0 * std::sin(std::fabs(sweep) / 2.0));
  // The centre lies to the left of the chord for a counter-clockwise (positive) bulge.
  const double toCenter = radius * std::cos(std::fabs(sweep) / 2.0);
  // The chord's unit vector turned a quarter turn counter-clockwise. Past half a turn the cosine
  // in toCenter goes negative, which moves the centre across the chord without a separate case.
  const QPointF normal(-chord.y() / length, chord.x() / length);
  const QPointF center = (a + b) / 2.0 + normal * (bulge > 0 ? toCenter : -toCenter);
  const double start = std::atan2(a.y() - center.y(), a.x() - center.x());
  // Each step spans at most pi/32, about 5.6 degrees, so a half circle takes 32 steps; short arcs
  // still get 4.
  const int steps =
      std::max(4, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 32))));
  for (int i = 1; i < steps; ++i) {
    const double t = start + sweep * i / steps;
    points.emplace_back(center.x() + radius * std::cos(t), center.y() + radius * std::sin(t));
  }
  // The exact end point is stored instead of a computed one, so the next segment starts without a
  // rounding gap.
  points.push_back(b);
}

// A one-pixel line straight into the image's pixels (the bulk of a zoomed-out frame is
// hundreds of thousands of short lines, which this draws several times faster than the
// painter), clipped to the image.
void RasterLine(QRgb* bits, qsizetype stride, int imageWidth, int imageHeight, const QLineF& line,
                QRgb color) {
  double x0 = line.x1(), y0 = line.y1(), x1 = line.x2(), y1 = line.y2();
  // The last valid pixel index, not the size: an 800-pixel row clips to 0..799.
  const double width = imageWidth - 1, height = imageHeight - 1;
  // Liang-Barsky clipping to [0, width] x [0, height].
  double t0 = 0.0, t1 = 1.0;
  const double dx = x1 - x0, dy = y1 - y0;
  // A point at parameter t is inside an edge when t * p <= q. Negative p means the line enters
  // across that edge and raises t0; positive p means it leaves and lowers t1. From x = -10 to 30,
  // p is -40 and q is -10, so the line enters at t = 0.25, where x is 0.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0, width - x0, y0, height - y0};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this edge, so it is wholly outside or not limited by it. A
    // zero-length line passes all four edges this way and ends up as one dot.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return;
  }
  // The end is computed before the start is moved, because both need the original x0 and y0.
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 += t0 * dx;
  y0 += t0 * dy;
  // Steps follow the longer axis, so neighbouring samples are at most one pixel apart and leave no
  // gaps. With 0 steps the divisions below are skipped and the loop still writes one pixel.
  const int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))));
  const double sx = steps > 0 ? (x1 - x0) / steps : 0.0;
  const double sy = steps > 0 ? (y1 - y0) / steps : 0.0;
  for (int i = 0; i <= steps; ++i) {
    // Adding 0.5 before truncating rounds to the nearest pixel: 7.6 becomes 8. The bounds test
    // catches what rounding after the clip might push over an edge.
    const auto x = static_cast<qsizetype>(x0 + sx * i + 0.5);
    const auto y = static_cast<qsizetype>(y0 + sy * i + 0.5);
    if (x >= 0 && y >= 0 && x <= static_cast<qsizetype>(width) &&
        y <= static_cast<qsizetype>(height))
      bits[y * stride + x] = color;
  }
}

}  // namespace

QColor BackgroundColor() { return QColor(33, 40, 48); }

DrawingPainter::DrawingPainter(QPainter& painter, const ViewTransform& view)
    : m_painter(painter), m_view(view) {
  // Whenever the constructor returns early, m_bits stays null and Line batches instead of writing
  // pixels. The painter must already be active, or it has no device.
  if (painter.device() == nullptr || painter.device()->devType() != QInternal::Image) return;
  auto* image = static_cast<QImage*>(painter.device());
  // Both formats store a pixel as one 32-bit QRgb, and an opaque colour has the same value in
  // either, so RasterLine needs no conversion.
  if (image->format() != QImage::Format_RGB32 &&
      image->format() != QImage::Format_ARGB32_Premultiplied)
    return;
  // A borrowed pointer: the image must keep its pixel buffer for as long as this object draws.
  m_bits = reinterpret_cast<QRgb*>(image->bits());
  // Converted from bytes to pixels, since RasterLine indexes QRgb elements.
  m_stride = image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  m_width = image->width();
  m_height = image->height();
}

// Runs for each PaintIndex, so layer changes show in the next frame. If the table can't be opened
// the list stays empty, and LayerLook's fallback applies to each layer.
void DrawingPainter::LoadLayers(AcDbDatabase* database) {
  m_layers.clear();
  m_layerZero = database->layerZeroId();
  AcDbLayerTable* table = nullptr;
  if (database->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return;
  for (const AcDbObjectId& id : table->recordIds()) {
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk) continue;
    m_layers.emplace_back(
        id.stub(), Look{AciColor(layer->colorIndex()), !layer->isOff() && !layer->isFrozen()});
    layer->close();
  }
  table->close();
}

// A layer that could not be read is shown in colour 7 instead of being hidden.
DrawingPainter::Look DrawingPainter::LayerLook(AcDbObjectId layer) const {
  for (const auto& [stub, look] : m_layers)
    if (stub == layer.stub()) return look;
  return Look{AciColor(7), true};
}

std::size_t DrawingPainter::PaintIndex(const SceneIndex& index,
                                       const std::vector<AcDbObjectId>& highlighted) {
  // Has to come before LoadLayers, which dereferences the database.
  if (index.Database() == nullptr) return 0;
  LoadLayers(index.Database());
  std::unordered_set<const AcDbStub*> marked;
  for (const AcDbObjectId& id : highlighted) marked.insert(id.stub());
  const QTransform toScreen = m_view.WorldToScreen();
  const QColor top = AciColor(7);
  std::size_t painted = 0;
  index.Query(m_view.VisibleWorld(), [&](const SceneIndex::Entry& entry) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, entry.id, AcDb::kForRead) != Acad::eOk) return;
    // The index's box serves as the entity's extents, which saves PaintText from measuring again.
    const AcDbExtents known(AcGePoint3d(entry.minX, entry.minY, 0),
                            AcGePoint3d(entry.maxX, entry.maxY, 0));
    PaintEntity(entity, toScreen, top, false, !marked.empty() && marked.count(entry.id.stub()) > 0,
                0, &known);
    entity->close();
    // Counts each entity that could be opened, whether or not its layer is visible.
    ++painted;
  });
  FlushLines();
  return painted;
}

void DrawingPainter::PaintEntity(AcDbEntity* entity, const QTransform& toScreen,
                                 const QColor& inherited, bool inBlock, bool dashed, int depth,
                                 const AcDbExtents* known) {
  const bool onZero = entity->layerId() == m_layerZero;
  // Inside a block, an entity on layer zero takes the look of the reference: its resolved colour,
  // and visible, since the reference has already passed its own layer test. Entities on other
  // layers keep their own layer's look and can be hidden separately.
  const Look layer = inBlock && onZero ? Look{inherited, true} : LayerLook(entity->layerId());
  if (!layer.visible) return;
  const int colorIndex = entity->colorIndex();
  // Index 0 is ByBlock and 256 is ByLayer; other indexes name a colour directly. At the top level
  // there is no reference, so ByBlock falls back to colour 7 from PaintIndex.
  const QColor color = colorIndex == 0     ? inherited
                       : colorIndex == 256 ? layer.color
                                           : AciColor(colorIndex);
  if (const AcDbLine* line = AcDbLine::cast(entity)) {
    const AcGePoint3d a = line->startPoint();
    const AcGePoint3d b = line->endPoint();
    Line(Map(toScreen, a.x, a.y), Map(toScreen, b.x, b.y), color, dashed);
  } else if (const AcDbText* text = AcDbText::cast(entity)) {
    PaintText(text, toScreen, color, dashed, known);
  } else if (const AcDbPolyline* polyline = AcDbPolyline::cast(entity)) {
    PaintPolyline(polyline, toScreen, color, dashed);
  } else if (const AcDbBlockReference* reference = AcDbBlockReference::cast(entity)) {
    PaintBlock(reference, toScreen, color, dashed, depth);
  } else {
    AcDbExtents extents;
    if (entity->getGeomExtents(extents) != Acad::eOk || extents.isEmpty()) return;
    const QPointF lo(extents.minPoint().x, extents.minPoint().y);
    const QPointF hi(extents.maxPoint().x, extents.maxPoint().y);
    // The corners are mapped one by one, so the box of an entity in a turned block is drawn
    // turned, not as a larger upright box.
    const QPointF corners[] = {lo, QPointF(hi.x(), lo.y()), hi, QPointF(lo.x(), hi.y())};
    for (int i = 0; i < 4; ++i)
      Line(Map(toScreen, corners[i]), Map(toScreen, corners[(i + 1) % 4]), color, dashed);
  }
}

void DrawingPainter::PaintText(const AcDbText* text, const QTransform& toScreen,
                               const QColor& color, bool dashed, const AcDbExtents* known) {
  AcDbExtents extents;
  // Only top-level texts come with a box. Inside a block the index's world coordinates would not
  // match the block coordinates used here, so the text is measured.
  if (known)
    extents = *known;
  else if (text->getGeomExtents(extents) != Acad::eOk || extents.isEmpty())
    return;
  const AcGePoint3d position = text->position();
  const AcGePoint3d alignment = text->alignmentPoint();
  const AcDb::TextHorzMode mode = text->horizontalMode();
  // In these two modes the text runs from its position to its alignment point, whatever its own
  // rotation and width say.
  const bool stretched = mode == AcDb::kTextAlign || mode == AcDb::kTextFit;
  // The bulk of a zoomed-out frame: an unturned text too small to read is a stroke
  // through its box, found without measuring it again.
  if (!dashed && !stretched && text->rotation() == 0.0 &&
      text->height() * std::sqrt(std::fabs(toScreen.determinant())) < kSmallTextPixels) {
    const double middle = (extents.minPoint().y + extents.maxPoint().y) / 2;
    Line(Map(toScreen, QPointF(extents.minPoint().x, middle)),
         Map(toScreen, QPointF(extents.maxPoint().x, middle)), color, false);
    return;
  }
  double angle = text->rotation();
  double width = text->nominalWidth();
  // Equal points give no direction, so rotation and nominal width stay in force. From (0,0) to
  // (3,4) the width becomes 5 and the angle about 53 degrees.
  if (stretched && !position.isEqualTo(alignment)) {
    angle = std::atan2(alignment.y - position.y, alignment.x - position.x);
    width = std::hypot(alignment.x - position.x, alignment.y - position.y);
  }
  const double height = text->height();
  // The box's centre is the centre of its extents, whatever the justification.
  const QPointF center((extents.minPoint().x + extents.maxPoint().x) / 2,
                       (extents.minPoint().y + extents.maxPoint().y) / 2);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Steps back from the centre by half the width along the baseline and half the height along the
  // up direction, to the corner PaintRun expects. Centre (10,5), width 8, height 2 and angle 0
  // give (6,4).
  const QPointF origin =
      center - QPointF(width / 2 * c - height / 2 * s, width / 2 * s + height / 2 * c);
  PaintRun(ToQString(cad::DisplayedText(text->textStringValue())), origin, angle, width, height,
           toScreen, color, dashed);
}

void DrawingPainter::PaintRun(const QString& shown, const QPointF& origin, double angle, double w,
                              double h, const QTransform& toScreen, const QColor& color,
                              bool dashed) {
  // Written as negated comparisons so that a NaN size is rejected along with zero and negative
  // ones.
  if (shown.isEmpty() || !(w > 0) || !(h > 0)) return;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const QPointF along(c, s);
  const QPointF up(-s, c);
  // The square root of the area scale is the length scale. Under unequal scaling it is the
  // geometric mean: 4 by 1 counts as 2.
  const double pixelsPerUnit = std::sqrt(std::fabs(toScreen.determinant()));
  // Catches the small texts PaintText lets through, such as turned, stretched or highlighted ones,
  // and those of previews.
  if (h * pixelsPerUnit < kSmallTextPixels) {
    const QPointF mid = origin + up * (h / 2);
    Line(Map(toScreen, mid), Map(toScreen, mid + along * w), color, dashed);
    return;
  }
  const QFontMetricsF metrics(TextFont());
  const double advance = metrics.horizontalAdvance(shown);
  // The text height is matched to the height of capitals, not to the font's full size. A font that
  // reports none gets 0.7 * 64 = 44.8 pixels.
  const double cap = metrics.capHeight() > 0 ? metrics.capHeight() : kFontPixels * 0.7;
  if (!(advance > 0)) return;
  // Glyph space (y down, baseline at 0) to the text's frame, then to the drawing.
  const QTransform glyphs(w / advance, 0, 0, -h / cap, 0, 0);
  const QTransform frame(c, s, -s, c, origin.x(), origin.y());
  m_painter.save();
  // Qt applies products from left to right: glyph pixels are scaled and flipped into the text box,
  // the box is turned and placed, then mapped to the screen. A run measuring 100 pixels in a box
  // 50 units wide is scaled by 0.5.
  m_painter.setTransform(glyphs * frame * toScreen);
  m_painter.setFont(TextFont());
  m_painter.setPen(color);
  m_painter.drawText(QPointF(0, 0), shown);
  // Brings back the former transform before the outline below, whose corners are already in
  // pixels.
  m_painter.restore();
  // Glyphs can't show a dash pattern, so a highlighted text gets a dashed box around it.
  if (dashed) {
    const QPointF corners[] = {origin, origin + along * w, origin + along * w + up * h,
                               origin + up * h};
    for (int i = 0; i < 4; ++i)
      Line(Map(toScreen, corners[i]), Map(toScreen, corners[(i + 1) % 4]), color, true);
  }
}

void DrawingPainter::PaintPolyline(const AcDbPolyline* polyline, const QTransform& toScreen,
                                   const QColor& color, bool dashed) {
  const unsigned int vertices = polyline->numVerts();
  // Also keeps the remainder in point() from dividing by zero.
  if (vertices == 0) return;
  const unsigned int segments = polyline->numSegments();
  // The index wraps, so the closing segment of a closed polyline ends at vertex 0: with 4
  // vertices, segment 3 runs from point(3) to point(4), which is vertex 0.
  auto point = [&](unsigned int i) {
    AcGePoint3d p;
    polyline->getPointAt(i % vertices, p);
    return QPointF(p.x, p.y);
  };
  std::vector<QPointF> path{point(0)};
  std::vector<double> widths;
  bool uniform = true;
  for (unsigned int i = 0; i < segments; ++i) {
    double bulge = 0.0;
    double startWidth = 0.0;
    double endWidth = 0.0;
    polyline->getBulgeAt(i, bulge);
    polyline->getWidthsAt(i, startWidth, endWidth);
    // A tapered segment is drawn at its mean width: 2 to 4 becomes a constant 3.
    const double width = (startWidth + endWidth) / 2;
    if (!widths.empty() && width != widths.front()) uniform = false;
    widths.push_back(width);
    const QPointF a = point(i);
    const QPointF b = point(i + 1);
    if (bulge == 0.0)
      path.push_back(b);
    else
      AppendArc(path, a, b, bulge);
  }
  // Differing widths can't all be zero, so they need the painter too. A single vertex without
  // segments has no widths, takes the thin path and draws nothing.
  const bool wide = !widths.empty() && (!uniform || widths.front() > 0);
  if (!wide) {
    for (std::size_t i = 1; i < path.size(); ++i)
      Line(Map(toScreen, path[i - 1]), Map(toScreen, path[i]), color, dashed);
    return;
  }
  // Wide segments: stroked in drawing units, so that a donut of inside diameter 0 (a
  // rebar dot) is a filled disc.
  m_painter.save();
  // With this transform set, pen widths are in drawing units and grow with the zoom and with block
  // scaling.
  m_painter.setTransform(toScreen);
  m_painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath stroke;
  stroke.moveTo(path.front());
  for (std::size_t i = 1; i < path.size(); ++i) stroke.lineTo(path[i]);
  if (uniform) {
    // One path with one pen, so segments meet in round joins while flat caps stop open ends at
    // their vertices. A donut of outside diameter 10 and inside 0 has a centreline of radius 2.5
    // and width 5, which covers radius 0 to 5.
    QPen pen(color, widths.front(), dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap,
             Qt::RoundJoin);
    m_painter.strokePath(stroke, pen);
  } else {
    // Each segment with its own (average) width: split the path again by segment.
    for (unsigned int i = 0; i < segments; ++i) {
      std::vector<QPointF> piece{point(i)};
      double bulge = 0.0;
      polyline->getBulgeAt(i, bulge);
      if (bulge == 0.0)
        piece.push_back(point(i + 1));
      else
        AppendArc(piece, point(i), point(i + 1), bulge);
      QPainterPath part;
      part.moveTo(piece.front());
      for (std::size_t k = 1; k < piece.size(); ++k) part.lineTo(piece[k]);
      const double width = widths[i];
      QPen pen(color, width, dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
      // In a mix of widths, a zero-width segment stays one pixel wide instead of scaling with the
      // drawing.
      if (width <= 0) pen.setCosmetic(true);
      m_painter.strokePath(part, pen);
    }
  }
  m_painter.restore();
}

void DrawingPainter::PaintBlock(const AcDbBlockReference* reference, const QTransform& toScreen,
                                const QColor& color, bool dashed, int depth) {
  if (depth >= kMaxBlockDepth) return;
  const AcDbObjectId blockId = reference->blockTableRecord();
  // m_blockPath holds the blocks being expanded right now. A failed insert means the block
  // contains itself, directly or through others, and painting it would recurse.
  if (blockId.isNull() || !m_blockPath.insert(blockId.stub()).second) return;
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, blockId, AcDb::kForRead) == Acad::eOk) {
    // Block coordinates go through the reference's own transform first, then through the enclosing
    // one, so nesting composes at any level.
    const QTransform inner = ToQTransform(reference->blockTransform()) * toScreen;
    for (const AcDbObjectId& id : block->entityIds()) {
      if (id.isErased()) continue;
      AcDbEntity* entity = nullptr;
      if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
      // The resolved colour becomes the contents' inherited colour, and dashed is handed down so
      // that a highlighted reference is dashed throughout. No known box is passed, as none exists
      // in block coordinates.
      PaintEntity(entity, inner, color, true, dashed, depth + 1);
      entity->close();
    }
    block->close();
  }
  // Runs even if the block failed to open. Without it a second reference to the same block, beside
  // this one, would not be drawn.
  m_blockPath.erase(blockId.stub());
}

void DrawingPainter::PaintPreview(const cad::editor::DrawnFrame& frame) {
  const QTransform toScreen = m_view.WorldToScreen();
  const QColor color = HighlightColor();
  for (const cad::editor::DrawnPrimitive& primitive : frame) {
    switch (primitive.kind) {
      case cad::editor::DrawnPrimitive::Kind::kPolyline:
        for (std::size_t i = 1; i < primitive.points.size(); ++i) {
          const AcGePoint3d& a = primitive.points[i - 1];
          const AcGePoint3d& b = primitive.points[i];
          Line(Map(toScreen, a.x, a.y), Map(toScreen, b.x, b.y), color, false);
        }
        break;
      case cad::editor::DrawnPrimitive::Kind::kArc: {
        if (primitive.points.empty()) break;
        const AcGePoint3d& c = primitive.points.front();
        // Only the ratio of the components matters, so the direction need not be of unit length.
        const double start = std::atan2(primitive.direction.y, primitive.direction.x);
        // A full circle takes 64 steps. A negative sweep walks clockwise through the same loop.
        const int steps =
            std::max(4, static_cast<int>(std::fabs(primitive.sweep) / (std::numbers::pi / 32)));
        QPointF last(c.x + primitive.radius * std::cos(start),
                     c.y + primitive.radius * std::sin(start));
        for (int i = 1; i <= steps; ++i) {
          const double t = start + primitive.sweep * i / steps;
          const QPointF next(c.x + primitive.radius * std::cos(t),
                             c.y + primitive.radius * std::sin(t));
          Line(Map(toScreen, last), Map(toScreen, next), color, false);
          last = next;
        }
        break;
      }
      case cad::editor::DrawnPrimitive::Kind::kText: {
        if (primitive.points.empty()) break;
        // Preview width is counted in cells, two for a double-width character, each cell as wide
        // as the height times the factor. Two narrow characters and one double at height 2.5 and
        // factor 1 make 4 cells, 10 units.
        double cells = 0;
        cad::ForEachDisplayedChar(primitive.text,
                                  [&](wchar_t ch) { cells += cad::IsDoubleWidth(ch) ? 2 : 1; });
        const AcGePoint3d& p = primitive.points.front();
        const double angle = std::atan2(primitive.direction.y, primitive.direction.x);
        const double factor = primitive.widthFactor > 0 ? primitive.widthFactor : 1.0;
        PaintRun(ToQString(cad::DisplayedText(primitive.text)), QPointF(p.x, p.y), angle,
                 cells * primitive.height * factor, primitive.height, toScreen, color, false);
        break;
      }
    }
  }
  FlushLines();
}

void DrawingPainter::Line(const QPointF& a, const QPointF& b, const QColor& color, bool dashed) {
  // Dashed lines are drawn at once, without batching, and so lie beneath any batched lines they
  // cross.
  if (dashed) {
    m_painter.setPen(DashedPen(color));
    m_painter.drawLine(a, b);
    return;
  }
  const QRgb rgb = color.rgb();
  // Direct writing bypasses the painter's transform, so it is used only when that is the identity.
  if (m_bits != nullptr && m_painter.transform().isIdentity()) {
    RasterLine(m_bits, m_stride, m_width, m_height, QLineF(a, b), rgb | 0xFF000000u);
    return;
  }
  // A linear search by colour; each colour then costs a single drawLines call in FlushLines.
  for (auto& [key, lines] : m_lines) {
    if (key == rgb) {
      lines.emplace_back(a, b);
      return;
    }
  }
  m_lines.push_back({rgb, {QLineF(a, b)}});
}

// The batched points are in pixels, so the painter must be back at its untransformed state here.
// Clearing the list keeps a later flush from drawing the same lines again.
void DrawingPainter::FlushLines() {
  for (auto& [rgb, lines] : m_lines) {
    // Width 0: the raster engine's one-pixel line path.
    QPen pen(QColor(rgb), 0);
    m_painter.setPen(pen);
    m_painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  }
  m_lines.clear();
}

}  // namespace cad::gui
