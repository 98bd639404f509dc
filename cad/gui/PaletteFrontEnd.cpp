/*
 * Draws a dialog's controls by hand from the state the DialogDriver reports, and sends clicks,
 * keys and composed text back to the dialog. The window keeps no control state of its own: an
 * input handler acts on the dialog and then calls Sync, which reads the state again and repaints
 * or hides. RunModal holds the window on its own stack frame, registers it in m_windows and
 * m_stack, and loops until the dialog ends, the desktop wants to close or the wait gives up.
 * Control rectangles share one coordinate space with the dialog; ClientOrigin converts between it
 * and window pixels.
 */
#include "cad/gui/PaletteFrontEnd.h"

#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "cad/gui/Desktop.h"
#include "cad/gui/MainWindow.h"
#include "cad/ui/WindowSystem.h"

namespace cad::gui {
namespace {

using cad::ui::ControlKind;
using cad::ui::ControlState;

QString ToQString(const std::wstring& text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::wstring ToWide(const QString& text) { return text.toStdWString(); }

// In a LOGFONTW a negative height means character height and a positive one cell height; both are
// used here as the pixel size. A height of -12 gives 12, 0 (no preference) gives 11, and -4 is
// raised to the minimum of 6.
QFont ControlFont(const LOGFONTW& font) {
  QFont f;
  f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
  const int pixels = font.lfHeight < 0 ? -font.lfHeight : (font.lfHeight > 0 ? font.lfHeight : 11);
  f.setPixelSize(std::max(6, pixels));
  f.setBold(font.lfWeight >= 700);
  return f;
}

// Group boxes and labels are left out, so a click inside a group box reaches the control it
// surrounds.
bool Clickable(const ControlState& c) {
  return c.reachable && c.kind != ControlKind::kGroupBox && c.kind != ControlKind::kStatic;
}

}  // namespace

// The window must accept focus to get keys at all, and without the input method attribute Qt would
// not deliver composed text to inputMethodEvent. The title is read once, here.
PaletteWindow::PaletteWindow(HWND dialog, QWidget* owner)
    : QWidget(owner, Qt::Tool), m_driver(dialog) {
  setWindowTitle(ToQString(m_driver.Title()));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, true);
}

QPoint PaletteWindow::ClientOrigin() const {
  const RECT client = m_driver.ClientRect();
  return QPoint(client.left, client.top);
}

// Brings the window in line with the dialog after an action or a turn of the modal loop. It is
// safe to repeat: a dialog that is gone, ended or hidden just hides the window. The size is fixed
// because the dialog's layout decides it.
void PaletteWindow::Sync() {
  if (!m_driver.Exists() || m_driver.Ended() || !m_driver.Visible()) {
    hide();
    return;
  }
  const RECT client = m_driver.ClientRect();
  const QSize size(client.right - client.left, client.bottom - client.top);
  if (this->size() != size) setFixedSize(size);
  if (!isVisible()) {
    // The position is set only when the window is about to appear, so a palette the user has
    // dragged stays where it is while shown. With the owner at (0, 0), a dialog frame at (100, 50)
    // lands at (140, 110).
    const RECT frame = m_driver.WindowRect();
    if (parentWidget())
      move(parentWidget()->geometry().topLeft() + QPoint(frame.left + 40, frame.top + 60));
    show();
    // The keyboard goes to the palette (its input line), as to the shown dialog.
    activateWindow();
    setFocus();
  }
  update();
}

int PaletteWindow::ControlAt(const QPoint& point) const {
  const QPoint screen = point + ClientOrigin();
  int found = 0;
  // The loop does not stop at the first hit: where controls overlap, the later one in the list
  // wins, which is also the one painted last. Right and bottom edges are exclusive, so of two
  // adjoining controls only one matches.
  for (const ControlState& c : m_driver.Controls()) {
    if (!Clickable(c)) continue;
    if (screen.x() >= c.rect.left && screen.x() < c.rect.right && screen.y() >= c.rect.top &&
        screen.y() < c.rect.bottom)
      found = c.id;
  }
  return found;
}

QRect PaletteWindow::ControlRect(int id) const {
  const ControlState c = m_driver.State(id);
  // The driver answers an unknown id with a state whose id is 0.
  if (c.id == 0) return QRect();
  return QRect(QPoint(c.rect.left, c.rect.top) - ClientOrigin(),
               QSize(c.rect.right - c.rect.left, c.rect.bottom - c.rect.top));
}

void PaletteWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QPoint origin = ClientOrigin();
  const int focus = m_driver.FocusId();
  for (const ControlState& c : m_driver.Controls()) {
    if (!c.visible) continue;
    const QRect r(QPoint(c.rect.left, c.rect.top) - origin,
                  QSize(c.rect.right - c.rect.left, c.rect.bottom - c.rect.top));
    painter.setFont(ControlFont(c.font));
    const QColor ink = c.enabled ? palette().color(QPalette::WindowText)
                                 : palette().color(QPalette::Disabled, QPalette::WindowText);
    painter.setPen(ink);
    const QString text = ToQString(c.text);
    switch (c.kind) {
      case ControlKind::kEdit: {
        painter.fillRect(r, palette().base());
        painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's width and
        // height; shrinking it keeps the frame inside the control.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Text));
        // An edit control scrolled sideways shows its text from firstVisible on, so the selection
        // and the caret below are measured from that character too.
        const QString shown = text.mid(c.firstVisible);
        const QRect inner = r.adjusted(2, 0, -2, 0);
        if (c.focused && c.selEnd > c.selStart) {
          const QFontMetrics m(painter.font());
          // The clamp to 0 handles a selection that starts left of the visible part. With
          // firstVisible 3 and a selection from 1 to 6, x0 is 0 and x1 is the width of characters
          // 3 to 5, so the highlight begins at the left edge.
          const int x0 = m.horizontalAdvance(
              text.mid(c.firstVisible, std::max(0, c.selStart - c.firstVisible)));
          const int x1 =
              m.horizontalAdvance(text.mid(c.firstVisible, std::max(0, c.selEnd - c.firstVisible)));
          painter.fillRect(QRect(inner.left() + x0, r.top() + 2, x1 - x0, r.height() - 4),
                           palette().highlight());
        }
        painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (c.focused) {
          const QFontMetrics m(painter.font());
          // The caret stands at the end of the selection, the same end from which the arrow keys
          // move it.
          const int x = inner.left() + m.horizontalAdvance(text.mid(
                                           c.firstVisible, std::max(0, c.selEnd - c.firstVisible)));
          painter.drawLine(x, r.top() + 3, x, r.bottom() - 3);
        }
        break;
      }
      case ControlKind::kPushButton:
      case ControlKind::kDefPushButton:
        painter.fillRect(r, palette().button());
        painter.setPen(palette().color(c.kind == ControlKind::kDefPushButton ? QPalette::Dark
                                                                             : QPalette::Mid));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(ink);
        painter.drawText(r, Qt::AlignCenter, text);
        if (c.id == focus) {
          painter.setPen(QPen(ink, 1, Qt::DotLine));
          painter.drawRect(r.adjusted(2, 2, -3, -3));
        }
        break;
      case ControlKind::kGroupBox: {
        const QFontMetrics m(painter.font());
        // The frame's top line runs through the middle of the title, and the title's background is
        // then filled to break the line. The inside is not filled, so controls painted earlier
        // stay visible.
        const int top = r.top() + m.height() / 2;
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(QRect(QPoint(r.left(), top), r.bottomRight()).adjusted(0, 0, -1, -1));
        if (!text.isEmpty()) {
          const QRect label(r.left() + 6, r.top(), m.horizontalAdvance(text) + 4, m.height());
          painter.fillRect(label, palette().window());
          painter.setPen(ink);
          painter.drawText(label, Qt::AlignCenter, text);
        }
        break;
      }
      case ControlKind::kRadioButton:
      case ControlKind::kCheckBox: {
        // The mark is at most 11 pixels and shrinks with a lower row. Checked boxes and radio
        // buttons both get a dot, inset by 3 pixels: 11 leaves a dot of 5.
        const int side = std::min(r.height(), 11);
        const QRect box(r.left(), r.center().y() - side / 2, side, side);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(palette().base());
        if (c.kind == ControlKind::kRadioButton)
          painter.drawEllipse(box);
        else
          painter.drawRect(box);
        if (c.check == BST_CHECKED) {
          painter.setBrush(ink);
          painter.drawEllipse(box.adjusted(3, 3, -3, -3));
        }
        // The painter keeps its brush from one control to the next; left set, it would fill the
        // outlines that later controls draw with drawRect.
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawText(r.adjusted(side + 3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        break;
      }
      case ControlKind::kComboBox: {
        const QFontMetrics m(painter.font());
        const QRect field(r.topLeft(), QSize(r.width(), std::min(r.height(), m.height() + 6)));
        painter.fillRect(field, palette().base());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(field.adjusted(0, 0, -1, -1));
        painter.setPen(ink);
        // An index outside the list, such as -1 for no selection, leaves the field blank.
        const QString item = c.curSel >= 0 && c.curSel < static_cast<int>(c.items.size())
                                 ? ToQString(c.items[static_cast<std::size_t>(c.curSel)])
                                 : QString();
        painter.drawText(field.adjusted(3, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, item);
        painter.drawText(field.adjusted(0, 0, -2, 0), Qt::AlignVCenter | Qt::AlignRight,
                         QStringLiteral("\u25BE"));
        break;
      }
      case ControlKind::kStatic:
        painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text);
        break;
    }
  }
}

void PaletteWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int id = ControlAt(event->position().toPoint());
  if (id == 0) return;
  const ControlState state = m_driver.State(id);
  if (state.kind == ControlKind::kComboBox) {
    QMenu menu(this);
    for (std::size_t i = 0; i < state.items.size(); ++i) {
      QAction* item = menu.addAction(ToQString(state.items[i]));
      // The index travels with the action, so entries with equal text can still be told apart.
      item->setData(static_cast<int>(i));
    }
    const QRect r = ControlRect(id);
    // exec waits in its own event loop and gives null when the menu is dismissed; the selection
    // then stays as it was.
    if (QAction* chosen = menu.exec(mapToGlobal(r.bottomLeft())))
      m_driver.Choose(id, chosen->data().toInt());
  } else {
    m_driver.Click(id);
  }
  Sync();
}

void PaletteWindow::keyPressEvent(QKeyEvent* event) {
  const int focus = m_driver.FocusId();
  const ControlState state = m_driver.State(focus);
  // The id is tested along with the kind, because a state with id 0 stands for no control.
  const bool inEdit = state.kind == ControlKind::kEdit && state.id != 0;
  HWND edit = inEdit ? GetDlgItem(m_driver.Dialog(), focus) : nullptr;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      m_driver.Enter();
      break;
    case Qt::Key_Escape:
      m_driver.Escape();
      break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (edit) {
        // With nothing selected, the selection is first widened by one character and then replaced
        // by nothing. In "abc" with the caret at 2, Backspace removes 1 to 2 and Delete 2 to 3. At
        // either end of the text the clamps leave start equal to end, and nothing is sent.
        int start = state.selStart;
        int end = state.selEnd;
        if (start == end) {
          if (event->key() == Qt::Key_Backspace)
            start = std::max(0, start - 1);
          else
            end = std::min(static_cast<int>(state.text.size()), end + 1);
        }
        if (start != end) {
          SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(start), end);
          cad::ui::ReplaceEditSelection(edit, L"");
        }
      }
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
      if (edit) {
        const int length = static_cast<int>(state.text.size());
        // Setting start and end to the same value drops any selection. EM_SETSEL alone does not
        // scroll, so EM_SCROLLCARET follows to bring the caret into view, which can change
        // firstVisible for the next paint.
        int caret = state.selEnd;
        if (event->key() == Qt::Key_Left) caret = std::max(0, caret - 1);
        if (event->key() == Qt::Key_Right) caret = std::min(length, caret + 1);
        if (event->key() == Qt::Key_Home) caret = 0;
        if (event->key() == Qt::Key_End) caret = length;
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(caret), caret);
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
      }
      break;
    default:
      // Keys that carry no text, such as Shift or the function keys, and control characters are
      // dropped here.
      if (edit && !event->text().isEmpty() && event->text().front().isPrint()) {
        m_driver.Type(focus, ToWide(event->text()));
      }
      break;
  }
  Sync();
}

void PaletteWindow::inputMethodEvent(QInputMethodEvent* event) {
  const int focus = m_driver.FocusId();
  // While text is still being composed the commit string is empty, and the event is accepted
  // without typing anything. Only the finished text goes to the focused edit control.
  if (!event->commitString().isEmpty() && m_driver.State(focus).kind == ControlKind::kEdit &&
      focus != 0) {
    m_driver.Type(focus, ToWide(event->commitString()));
  }
  event->accept();
  Sync();
}

void PaletteWindow::closeEvent(QCloseEvent* event) {
  // Qt must not close the window by itself: the dialog gets the close first, and Sync then hides
  // the window if the dialog has ended or been hidden.
  event->ignore();
  m_driver.Close();
  Sync();
}

// The maps hold raw pointers to a local window, so every way out of the loop leads to the clean-up
// below it. A dialog opened from within this one runs a nested call that pushes and pops its own
// window before control returns here, so the last entry of m_stack is again this window.
void PaletteFrontEnd::RunModal(HWND dialog) {
  PaletteWindow window(dialog, &m_desktop.Window());
  m_windows[dialog] = &window;
  m_stack.push_back(&window);
  cad::ui::DialogDriver driver(dialog);
  while (!driver.Ended()) {
    // As at the terminal: a dialog hidden for drawing work and never ended comes back.
    if (!driver.Visible()) ShowWindow(dialog, SW_SHOW);
    cad::ui::OfferFocus(dialog);
    // Sync comes after ShowWindow because it hides the window of any dialog that is not visible.
    window.Sync();
    m_desktop.Refresh();
    if (m_desktop.CloseRequested()) {
      // Close lets the dialog end in its own way; if it stays open, it is cancelled by force, so
      // this call does not return with the dialog still running.
      driver.Close();
      if (!driver.Ended()) EndDialog(dialog, IDCANCEL);
      break;
    }
    if (!m_desktop.WaitOnce()) {
      if (!driver.Ended()) EndDialog(dialog, IDCANCEL);
      break;
    }
  }
  // Both containers are emptied before the last refresh, so Shown no longer finds this window
  // while the desktop updates.
  window.hide();
  m_stack.pop_back();
  m_windows.erase(dialog);
  m_desktop.Refresh();
}

void PaletteFrontEnd::VisibilityChanged(HWND dialog, bool visible) {
  auto it = m_windows.find(dialog);
  // A dialog that has not entered RunModal, or has already left it, has no window to update.
  if (it == m_windows.end()) return;
  if (visible)
    it->second->Sync();
  else
    it->second->hide();
}

void PaletteFrontEnd::Report(std::wstring_view message) {
  cad::editor::TheConsole().PrintError(message);
}

// Searches from the innermost dialog outwards and skips hidden ones, so an outer dialog that is
// still visible is found when the inner one is hidden.
PaletteWindow* PaletteFrontEnd::Shown() const {
  for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
    if (cad::ui::DialogDriver((*it)->Dialog()).Visible()) return *it;
  return nullptr;
}

}  // namespace cad::gui
