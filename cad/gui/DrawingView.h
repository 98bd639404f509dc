// The drawing view: paints the current drawing's space (model space, or paper space when
// tile mode is off) through a spatial index, and turns the mouse into the console's input
// while the host waits for a line: at a point prompt a click gives the point; at
// "Select objects:" a click picks under the pick box or starts a box, whose second click
// (or the release of a drag) ends it, to the right a window, to the left a crossing; in a
// drag each move gives "~x,y" and a click places it. A right click is Enter. The wheel
// zooms about the cursor, the middle button pans, a double middle click zooms to the
// extents. On every zoom the host's pick distance becomes the pick box in drawing units.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "cad/gui/SceneIndex.h"
#include "cad/gui/ViewTransform.h"

namespace cad::gui {

class Desktop;

// Half the side of the pick box, pixels.
inline constexpr int kPickBoxPixels = 5;

class DrawingView : public QWidget {
 public:
  DrawingView(Desktop& desktop, QWidget* parent);

  ViewTransform& Transform() { return m_view; }
  const SceneIndex& Index() const { return m_index; }
  // Rebuilds the index when the working drawing, its space or its content changed; a
  // drawing seen for the first time is zoomed to its extents. Repaints when needed.
  void Refresh();
  void ZoomExtents();
  // A drawing point as the console takes it ("x,y"), to a tenth of a pixel or better.
  std::string PointText(const QPointF& pixel) const;
  // Called with the cursor's drawing coordinates.
  std::function<void(const QPointF&)> cursorMoved;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void PaintFrame(QPainter& painter);
  void ViewChanged();
  void GivePoint(const QPointF& pixel);

  Desktop& m_desktop;
  ViewTransform m_view;
  SceneIndex m_index;
  QImage m_frame;
  // The view of each drawing seen, so that switching drawings keeps each one's view.
  std::map<AcDbDatabase*, std::pair<QPointF, double>> m_saved;
  // The view shows the extents until the user zooms or pans: a resize fits it again.
  bool m_fitted = true;
  std::optional<QPointF> m_cursor;
  std::optional<QPointF> m_panFrom;
  std::optional<QPointF> m_pressedAt;  // the left press that gave a box's first corner
  // A drag's release that came before the host read its press: the opposite corner when
  // the host then asks for one (the press touched nothing), else dropped.
  std::optional<QPointF> m_releasedAt;
};

}  // namespace cad::gui
