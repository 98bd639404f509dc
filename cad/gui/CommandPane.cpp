/*
 * Shows the host's transcript and turns key presses in the input line into lines for the Desktop.
 * An event filter on the input line catches Enter, Escape, Up and Down before the line edit sees
 * them; other keys pass through. Text comes back through Append, so the pane does not echo a typed
 * line itself.
 */
#include "cad/gui/CommandPane.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "cad/gui/Desktop.h"

namespace cad::gui {

CommandPane::CommandPane(Desktop& desktop, QWidget* parent)
    : QWidget(parent),
      m_desktop(desktop),
      m_transcript(new QPlainTextEdit(this)),
      m_input(new QLineEdit(this)) {
  QFont mono;
  mono.setFamilies(
      {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("WenQuanYi Micro Hei Mono")});
  mono.setPixelSize(13);
  m_transcript->setFont(mono);
  m_transcript->setReadOnly(true);
  m_transcript->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Without focus here, a click on the transcript leaves the keyboard with the input line.
  m_transcript->setFocusPolicy(Qt::NoFocus);
  m_input->setFont(mono);
  m_input->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(m_transcript, 1);
  layout->addWidget(m_input);
}

void CommandPane::Append(const std::string& utf8) {
  if (utf8.empty()) return;
  // A cursor of its own leaves the view's cursor and selection alone, and insertText continues the
  // last line, so an answer lands behind its prompt.
  QTextCursor cursor(m_transcript->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  m_transcript->verticalScrollBar()->setValue(m_transcript->verticalScrollBar()->maximum());
}

void CommandPane::Enter() {
  const QString text = m_input->text();
  // Returns before clearing, so text typed while the host is busy stays in the input line.
  if (!m_desktop.WaitingForLine()) return;
  m_input->clear();
  if (!text.isEmpty() && (m_history.empty() || m_history.back() != text)) m_history.push_back(text);
  // One past the newest entry means that no entry is shown; the next Up then starts at the newest.
  m_historyAt = m_history.size();
  m_desktop.Give(text.toStdString(), Desktop::LineKind::kTyped);
}

bool CommandPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_input || event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Enter();
      return true;
    case Qt::Key_Escape:
      m_input->clear();
      m_desktop.Give("", Desktop::LineKind::kCancel);
      return true;
    case Qt::Key_Up:
      if (m_historyAt > 0) m_input->setText(m_history[--m_historyAt]);
      return true;
    case Qt::Key_Down:
      // With two entries and m_historyAt at 2, Up shows entry 1, then 0; Down shows 1, then
      // empties the line and returns to 2. Adding 1 to the left side, not subtracting from size(),
      // keeps an empty history from wrapping around.
      if (m_historyAt + 1 < m_history.size()) {
        m_input->setText(m_history[++m_historyAt]);
      } else {
        m_historyAt = m_history.size();
        m_input->clear();
      }
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace cad::gui
