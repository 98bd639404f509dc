/*
 * Shows the working drawing's current space and turns mouse input into lines for the prompt.
 * Refresh compares database, space and change count with the index and rebuilds it when they
 * differ; paintEvent then draws from that index. The mouse handlers ask what pointer input is
 * wanted before giving the desktop a line. m_fitted makes a resize refit the extents until a pan,
 * the wheel or a restored view clears it, while m_pressedAt and m_releasedAt carry the two ends of
 * a drag from one prompt to the next.
 */
#include "cad/gui/DrawingView.h"

#include <cmath>
#include <cstdio>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "cad/docs/DocumentManager.h"
#include "cad/editor/DragRecorder.h"
#include "cad/editor/PointerInput.h"
#include "cad/editor/Selection.h"
#include "cad/gui/Desktop.h"
#include "cad/gui/DrawingPainter.h"

namespace cad::gui {
namespace {

using cad::editor::PointerWanted;

constexpr int kExtentsMargin = 20;
// A left release this far from its press ends a box as a second click would.
constexpr double kDragPixels = 4.0;
constexpr double kWheelStep = 1.2;

AcDbDatabase* WorkingDatabase() { return acdbHostApplicationServices()->workingDatabase(); }

// Compares addresses without dereferencing them, so it can be asked about a database that is
// already gone. Without a manager, only the working database counts as open.
bool IsOpen(const AcDbDatabase* database) {
  const cad::docs::DocumentManager* manager = cad::docs::Manager();
  if (manager == nullptr) return database == WorkingDatabase();
  for (std::size_t i = 0; i < manager->Count(); ++i)
    if (manager->At(i).database() == database) return true;
  return false;
}

}  // namespace

DrawingView::DrawingView(Desktop& desktop, QWidget* parent) : QWidget(parent), m_desktop(desktop) {
  // Moves must arrive with no button held, for the crosshair and for drag prompts.
  setMouseTracking(true);
  setMinimumSize(200, 150);
  // paintEvent covers the whole widget, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setCursor(Qt::CrossCursor);
  m_view.SetSize(width(), height());
}

void DrawingView::Refresh() {
  // A closed drawing's database is gone (and a new one may get its address): forget it.
  std::erase_if(m_saved, [](const auto& entry) { return !IsOpen(entry.first); });
  // Must precede the comparison below, where a new drawing at the old address could pass for the
  // one already indexed.
  if (m_index.Database() != nullptr && !IsOpen(m_index.Database())) m_index.Clear();
  AcDbDatabase* database = WorkingDatabase();
  const AcDbObjectId space = database ? database->currentSpaceId() : AcDbObjectId::kNull;
  if (database != m_index.Database() || space != m_index.Space()) {
    // Saved before Build replaces the database the index reports.
    if (m_index.Database() != nullptr)
      m_saved[m_index.Database()] = {m_view.Center(), m_view.Scale()};
    m_index.Build(database, space);
    auto saved = m_saved.find(database);
    if (saved != m_saved.end()) {
      m_view.SetView(saved->second.first, saved->second.second);
      // Otherwise the next resize would replace the restored view with the extents.
      m_fitted = false;
    } else {
      ZoomExtents();
    }
    ViewChanged();
  } else if (database != nullptr && database->changeCount() != m_index.BuiltAtChange()) {
    // Same drawing and space but changed contents: only the index is rebuilt, and the view stays
    // where the user left it.
    m_index.Build(database, space);
  }
  // A drag's release may come before the corner prompt it answers, so mouseReleaseEvent parks it
  // here. It is reset before the test, so a release that no corner prompt wants is dropped rather
  // than used later.
  if (m_releasedAt) {
    const QPointF at = *m_releasedAt;
    m_releasedAt.reset();
    if (m_desktop.WaitingForLine() &&
        cad::editor::CurrentPointerRequest().wanted == PointerWanted::kCorner)
      GivePoint(at);
  }
  // The prompt may have changed what the view shows (a box, a preview, the selection)
  // even when the drawing did not.
  update();
}

void DrawingView::ZoomExtents() {
  m_fitted = true;
  // The extents come from the index, so after a change of drawing Build has to run first.
  m_view.ZoomExtents(m_index.Extents(), kExtentsMargin);
  ViewChanged();
}

void DrawingView::ViewChanged() {
  // The pick box has a fixed size in pixels, so its reach in drawing units shrinks as the scale
  // grows. Each change of scale therefore has to come through here.
  cad::editor::SetPickDistance(kPickBoxPixels / m_view.Scale());
  update();
}

std::string DrawingView::PointText(const QPointF& pixel) const {
  const QPointF world = m_view.ToWorld(pixel);
  // Enough decimals to resolve about a tenth of a pixel: scale 100 gives 2 + 1 = 3, scale 1 gives
  // 1, and scale 0.001 gives -2, which is clamped to 0.
  const int decimals =
      std::clamp(static_cast<int>(std::ceil(std::log10(m_view.Scale()))) + 1, 0, 10);
  char text[96];
  std::snprintf(text, sizeof text, "%.*f,%.*f", decimals, world.x(), decimals, world.y());
  return text;
}

void DrawingView::paintEvent(QPaintEvent*) {
  // The frame is drawn into an image of its own (the painter writes its many thin lines
  // straight into its pixels), then shown.
  if (m_frame.size() != size()) m_frame = QImage(size(), QImage::Format_RGB32);
  m_frame.fill(BackgroundColor());
  {
    // The inner scope ends this painter before the finished image is drawn onto the widget.
    QPainter painter(&m_frame);
    PaintFrame(painter);
  }
  QPainter(this).drawImage(0, 0, m_frame);
}

void DrawingView::PaintFrame(QPainter& painter) {
  DrawingPainter drawing(painter, m_view);
  const cad::editor::PointerRequest request = cad::editor::CurrentPointerRequest();
  const bool waiting = m_desktop.WaitingForLine();
  // Comes first, so that the preview, selection box and cursor lie on top of the drawing.
  drawing.PaintIndex(m_index, cad::editor::ActiveSelection());
  if (waiting && request.wanted == PointerWanted::kDrag && !cad::editor::LastDragFrames().empty()) {
    drawing.PaintPreview(cad::editor::LastDragFrames().back());
  }
  if (!m_cursor) return;
  const QPointF cursor = *m_cursor;
  if (waiting && request.wanted == PointerWanted::kCorner) {
    const QPointF from = m_view.ToScreen(QPointF(request.from.x, request.from.y));
    // The direction has to be read before normalized() below discards it: dragging to the right
    // gives a solid blue box, to the left a dashed green one.
    const bool window = cursor.x() > from.x();
    const QRectF box = QRectF(from, cursor).normalized();
    painter.fillRect(box, window ? QColor(40, 80, 200, 50) : QColor(40, 200, 80, 50));
    QPen pen(QColor(230, 230, 230), 1, window ? Qt::SolidLine : Qt::DashLine);
    painter.setPen(pen);
    painter.drawRect(box);
  }
  painter.setPen(QColor(230, 230, 230));
  const bool picking = waiting && request.wanted == PointerWanted::kObjects;
  if (picking) {
    // The square's half side is the same pixel distance that ViewChanged converts for picking.
    painter.drawRect(QRectF(cursor - QPointF(kPickBoxPixels, kPickBoxPixels),
                            QSizeF(2 * kPickBoxPixels, 2 * kPickBoxPixels)));
  } else {
    painter.drawLine(QPointF(cursor.x() - 12, cursor.y()), QPointF(cursor.x() + 12, cursor.y()));
    painter.drawLine(QPointF(cursor.x(), cursor.y() - 12), QPointF(cursor.x(), cursor.y() + 12));
  }
}

void DrawingView::resizeEvent(QResizeEvent*) {
  // The new size must be set before ZoomExtents fits the drawing to it.
  m_view.SetSize(width(), height());
  if (m_fitted) ZoomExtents();
  ViewChanged();
}

void DrawingView::GivePoint(const QPointF& pixel) {
  m_desktop.Give(PointText(pixel), Desktop::LineKind::kPoint);
}

void DrawingView::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (event->button() == Qt::MiddleButton) {
    // Handled ahead of the prompt checks, so panning works while no line is awaited or a dialog is
    // shown.
    m_panFrom = at;
    return;
  }
  if (!m_desktop.WaitingForLine() || m_desktop.DialogShown()) return;
  if (event->button() == Qt::RightButton) {
    // A right click counts as an empty typed line.
    m_desktop.Give("", Desktop::LineKind::kTyped);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const PointerWanted wanted = cad::editor::CurrentPointerRequest().wanted;
  if (wanted == PointerWanted::kNone) return;
  // Only a press at an object prompt can grow into a box. At other prompts the old press is
  // cleared, so that the release gives no second point.
  m_pressedAt = wanted == PointerWanted::kObjects ? std::optional<QPointF>(at) : std::nullopt;
  GivePoint(at);
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (event->button() == Qt::MiddleButton) {
    m_panFrom.reset();
    return;
  }
  if (event->button() != Qt::LeftButton || !m_pressedAt) return;
  const QPointF from = *m_pressedAt;
  m_pressedAt.reset();
  const QPointF moved = at - from;
  // Below the threshold it was a plain click: moving by (3,2) is about 3.6 pixels, while (3,3) is
  // about 4.2 and counts as a drag.
  if (std::hypot(moved.x(), moved.y()) < kDragPixels) return;
  // A drag from empty space: its release is the box's second corner.
  if (m_desktop.WaitingForLine() &&
      cad::editor::CurrentPointerRequest().wanted == PointerWanted::kCorner &&
      !m_desktop.LineGiven()) {
    GivePoint(at);
  } else {
    // The corner prompt isn't ready for a line yet, so Refresh gets the point later.
    m_releasedAt = at;
  }
}

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  m_cursor = at;
  if (m_panFrom) {
    m_view.Pan(at - *m_panFrom);
    // Pan takes the distance since the last move, so the reference point advances each time.
    m_panFrom = at;
    m_fitted = false;
    ViewChanged();
  }
  if (cursorMoved) cursorMoved(m_view.ToWorld(at));
  if (m_desktop.WaitingForLine() && !m_desktop.DialogShown() &&
      cad::editor::CurrentPointerRequest().wanted == PointerWanted::kDrag) {
    // The leading "~" and the kCursor kind set a passing position apart from a clicked point.
    m_desktop.Give("~" + PointText(at), Desktop::LineKind::kCursor);
  }
  update();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent.
void DrawingView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    ZoomExtents();
    return;
  }
  // A double click is two clicks to the prompts.
  mousePressEvent(event);
}

void DrawingView::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  // One wheel notch is 120 units, so two notches zoom by 1.44, one notch back divides by 1.2, and
  // finer devices give fractional steps.
  m_view.ZoomAbout(event->position(), std::pow(kWheelStep, steps));
  m_fitted = false;
  ViewChanged();
}

void DrawingView::leaveEvent(QEvent*) {
  // With no cursor, PaintFrame stops after the drawing and preview, leaving no crosshair behind.
  m_cursor.reset();
  update();
}

}  // namespace cad::gui
