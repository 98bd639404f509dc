// The command line under the view: the transcript (monospace, CJK-capable, scrollable)
// and the input line. Enter gives the line (empty: Enter alone, which repeats the last
// command at the command prompt), Escape cancels, Up and Down walk the history.
#pragma once

#include <string>
#include <vector>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace cad::gui {

class Desktop;

class CommandPane : public QWidget {
 public:
  CommandPane(Desktop& desktop, QWidget* parent);

  // Appends text (UTF-8) to the transcript and scrolls to its end.
  void Append(const std::string& utf8);
  QLineEdit& Input() { return *m_input; }
  QPlainTextEdit& TranscriptView() { return *m_transcript; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Enter();

  Desktop& m_desktop;
  QPlainTextEdit* m_transcript;
  QLineEdit* m_input;
  std::vector<QString> m_history;
  std::size_t m_historyAt = 0;
};

}  // namespace cad::gui
