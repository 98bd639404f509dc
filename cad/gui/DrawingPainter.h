// Paints a drawing space, as its index lists it, into the view: lines, texts, lightweight
// polylines (arcs and widths), block references with their contents, and the extents'
// outline of every other entity with extents. Layers that are off or frozen are hidden;
// colours are the entity's, its layer's, or for ByBlock its reference's. Texts show what
// cad::DisplayedText says, in a sans font (CJK in WenQuanYi Micro Hei), stretched into
// the box the host gives the text (its height, and its nominal width per character);
// a text less than two pixels tall is drawn as a stroke along its box.
#pragma once

#include <unordered_set>
#include <vector>

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QRectF>
#include <QTransform>

#include "cad/editor/DragRecorder.h"
#include "cad/gui/SceneIndex.h"
#include "cad/gui/ViewTransform.h"
#include "cad/sdk/AcDb.h"

namespace cad::gui {

// The view's background colour.
QColor BackgroundColor();

class DrawingPainter {
 public:
  DrawingPainter(QPainter& painter, const ViewTransform& view);

  // Paints the entries of the index that meet the widget; the highlighted ones dashed.
  // Returns how many entities were painted.
  std::size_t PaintIndex(const SceneIndex& index, const std::vector<AcDbObjectId>& highlighted);
  // Paints what a jig's last update drew (the preview), in the highlight colour.
  void PaintPreview(const cad::editor::DrawnFrame& frame);

 private:
  struct Look {
    QColor color;
    bool visible = true;
  };
  void LoadLayers(AcDbDatabase* database);
  Look LayerLook(AcDbObjectId layer) const;
  // Paints one entity through toScreen (drawing or block coordinates to pixels).
  // known: the entity's extents when the caller has them (the index's box).
  void PaintEntity(AcDbEntity* entity, const QTransform& toScreen, const QColor& inherited,
                   bool inBlock, bool dashed, int depth, const AcDbExtents* known = nullptr);
  void PaintText(const AcDbText* text, const QTransform& toScreen, const QColor& color, bool dashed,
                 const AcDbExtents* known);
  void PaintPolyline(const AcDbPolyline* polyline, const QTransform& toScreen, const QColor& color,
                     bool dashed);
  void PaintBlock(const AcDbBlockReference* reference, const QTransform& toScreen,
                  const QColor& color, bool dashed, int depth);
  // A text run whose box's lower-left corner is origin, turned by angle (radians), w wide
  // and h tall in the units of toScreen.
  void PaintRun(const QString& shown, const QPointF& origin, double angle, double w, double h,
                const QTransform& toScreen, const QColor& color, bool dashed);
  void Line(const QPointF& a, const QPointF& b, const QColor& color, bool dashed);
  void FlushLines();

  QPainter& m_painter;
  const ViewTransform& m_view;
  std::vector<std::pair<AcDbStub*, Look>> m_layers;
  AcDbObjectId m_layerZero;
  // Plain one-pixel lines (the bulk of a zoomed-out frame): written straight into the
  // pixels of an image the painter paints on; for other devices batched by colour.
  QRgb* m_bits = nullptr;
  qsizetype m_stride = 0;
  int m_width = 0;
  int m_height = 0;
  std::vector<std::pair<QRgb, std::vector<QLineF>>> m_lines;
  std::unordered_set<const AcDbStub*> m_blockPath;
};

}  // namespace cad::gui
