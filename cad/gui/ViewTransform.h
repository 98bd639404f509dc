// The view's mapping between drawing units and the widget's pixels: the drawing point at
// the centre of the widget and the pixels per drawing unit. Pixels grow rightwards and
// down, drawing y upwards.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace cad::gui {

class ViewTransform {
 public:
  void SetSize(int width, int height);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  double Scale() const { return m_scale; }
  QPointF Center() const { return m_center; }
  void SetView(const QPointF& center, double scale);

  QPointF ToScreen(const QPointF& world) const;
  QPointF ToWorld(const QPointF& pixel) const;
  // The drawing's area the widget shows.
  QRectF VisibleWorld() const;
  // World to pixels, for a painter.
  QTransform WorldToScreen() const;

  // Zooms by factor (above 1 enlarges) keeping the drawing point under pixel where it is.
  // Scales outside [1e-9, 1e9] pixels per unit are not reached (the factor is cut).
  void ZoomAbout(const QPointF& pixel, double factor);
  // Moves the drawing by the pixels given (a middle-button drag).
  void Pan(const QPointF& pixels);
  // Shows the whole box with margin pixels around it; an empty or degenerate box is
  // centred at the scale it allows (a single point keeps the scale).
  void ZoomExtents(const QRectF& box, int margin);

 private:
  int m_width = 1;
  int m_height = 1;
  double m_scale = 4.0;
  QPointF m_center;
};

}  // namespace cad::gui
