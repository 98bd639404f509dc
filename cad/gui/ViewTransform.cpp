/*
 * Converts points between drawing units and widget pixels from a centre, a scale and the widget
 * size, and changes that view for zooming and panning. ToScreen and ToWorld undo each other, and
 * WorldToScreen is the matrix form of ToScreen, so the two must change together. Sizes are kept at
 * 1 or more and scales within the two limits, so dividing by the scale never divides by zero.
 */
#include "cad/gui/ViewTransform.h"

#include <algorithm>

namespace cad::gui {
namespace {

constexpr double kMinScale = 1e-9;
constexpr double kMaxScale = 1e9;

}  // namespace

void ViewTransform::SetSize(int width, int height) {
  m_width = std::max(width, 1);
  m_height = std::max(height, 1);
}

void ViewTransform::SetView(const QPointF& center, double scale) {
  m_center = center;
  m_scale = std::clamp(scale, kMinScale, kMaxScale);
}

QPointF ViewTransform::ToScreen(const QPointF& world) const {
  return {m_width / 2.0 + (world.x() - m_center.x()) * m_scale,
          m_height / 2.0 - (world.y() - m_center.y()) * m_scale};
}

QPointF ViewTransform::ToWorld(const QPointF& pixel) const {
  return {m_center.x() + (pixel.x() - m_width / 2.0) / m_scale,
          m_center.y() - (pixel.y() - m_height / 2.0) / m_scale};
}

QRectF ViewTransform::VisibleWorld() const {
  const QPointF a = ToWorld(QPointF(0, m_height));
  const QPointF b = ToWorld(QPointF(m_width, 0));
  return QRectF(a, b).normalized();
}

QTransform ViewTransform::WorldToScreen() const {
  return QTransform(m_scale, 0, 0, -m_scale, m_width / 2.0 - m_center.x() * m_scale,
                    m_height / 2.0 + m_center.y() * m_scale);
}

void ViewTransform::ZoomAbout(const QPointF& pixel, double factor) {
  // Written as a negation so that NaN is turned away along with zero and negative factors.
  if (!(factor > 0.0)) return;
  const QPointF anchor = ToWorld(pixel);
  // The centre is solved from the clamped scale, so the anchor holds even at a limit. With width
  // 200, centre x 0 and scale 4, pixel x 150 is world 12.5; factor 2 gives scale 8 and centre 12.5
  // - 50 / 8 = 6.25.
  m_scale = std::clamp(m_scale * factor, kMinScale, kMaxScale);
  m_center = QPointF(anchor.x() - (pixel.x() - m_width / 2.0) / m_scale,
                     anchor.y() + (pixel.y() - m_height / 2.0) / m_scale);
}

void ViewTransform::Pan(const QPointF& pixels) {
  m_center -= QPointF(pixels.x() / m_scale, -pixels.y() / m_scale);
}

void ViewTransform::ZoomExtents(const QRectF& box, int margin) {
  if (box.width() < 0 || box.height() < 0) return;
  m_center = box.center();
  const double width = std::max(1, m_width - 2 * margin);
  const double height = std::max(1, m_height - 2 * margin);
  // A side of zero length sets no limit, so a horizontal line is fitted by its width alone.
  const double sx = box.width() > 0 ? width / box.width() : kMaxScale;
  const double sy = box.height() > 0 ? height / box.height() : kMaxScale;
  const double scale = std::min(sx, sy);
  if (scale < kMaxScale) m_scale = std::clamp(scale, kMinScale, kMaxScale);
}

}  // namespace cad::gui
