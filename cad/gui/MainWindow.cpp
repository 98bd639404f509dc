/*
 * Builds the window's widgets and menus, and turns menu choices and tab clicks into command lines
 * for Desktop::RunCommand. State comes back through Refresh, which reads the prompt state, the
 * documents and their titles and writes them into the widgets. m_syncingTabs tells tab changes
 * made by this code from the user's own, and m_commandActions holds the actions that Refresh greys
 * out away from the command prompt. The recent list lives in QSettings, and its menu is rebuilt
 * from there.
 */
#include "cad/gui/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "cad/docs/DocumentManager.h"
#include "cad/gui/CommandPane.h"
#include "cad/gui/Desktop.h"
#include "cad/gui/DrawingView.h"
#include "cad/gui/PaletteFrontEnd.h"

namespace cad::gui {
namespace {

constexpr int kRecentCount = 5;

// The length comes from the string, so no terminator is needed and a null inside the text does not
// cut it short.
QString ToQString(const std::wstring& text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Recent drawings are kept only for the program (it names the application); tests leave
// the user's settings alone.
bool KeepsSettings() { return !QCoreApplication::organizationName().isEmpty(); }

}  // namespace

// The widgets take this window as parent, so Qt deletes them with it. m_recent starts null because
// its menu can only be added once the File menu exists; FillRecent must therefore come after the
// menus.
MainWindow::MainWindow(Desktop& desktop)
    : m_desktop(desktop),
      m_tabs(new QTabBar(this)),
      m_view(new DrawingView(desktop, this)),
      m_pane(new CommandPane(desktop, this)),
      m_coordinates(new QLabel(this)),
      m_recent(nullptr) {
  resize(1200, 800);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_tabs->setExpanding(false);
  layout->addWidget(m_tabs);
  auto* split = new QSplitter(Qt::Vertical, central);
  split->addWidget(m_view);
  split->addWidget(m_pane);
  // With the stretch on the view alone, extra height goes to the drawing when the window grows.
  split->setStretchFactor(0, 1);
  split->setSizes({620, 160});
  layout->addWidget(split, 1);
  setCentralWidget(central);
  statusBar()->addPermanentWidget(m_coordinates);
  m_view->cursorMoved = [this](const QPointF& at) {
    m_coordinates->setText(QString::asprintf("%.4f, %.4f", at.x(), at.y()));
  };

  QMenu* file = menuBar()->addMenu(tr("&File"));
  AddCommand(file, tr("&New"), {"NEW"}, QKeySequence::New);
  QAction* open = file->addAction(tr("&Open…"), QKeySequence::Open);
  connect(open, &QAction::triggered, this, [this] { OpenFile(); });
  // Open and Save As are registered by hand: they ask for a path first, so they cannot use
  // AddCommand with its fixed lines, yet must be greyed out with the others.
  m_commandActions.push_back(open);
  AddCommand(file, tr("&Save"), {"QSAVE"}, QKeySequence::Save);
  QAction* saveAs = file->addAction(tr("Save &As…"), QKeySequence::SaveAs);
  connect(saveAs, &QAction::triggered, this, [this] { SaveAs(); });
  m_commandActions.push_back(saveAs);
  AddCommand(file, tr("&Close"), {"CLOSE"});
  m_recent = file->addMenu(tr("&Recent drawings"));
  file->addSeparator();
  QAction* quit = file->addAction(tr("&Quit"), QKeySequence::Quit);
  // Quit takes the same way as the window's close button, through closeEvent. It is not in
  // m_commandActions, so it stays enabled while a command runs.
  connect(quit, &QAction::triggered, this, [this] { close(); });

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  AddCommand(edit, tr("&Undo"), {"U"}, QKeySequence::Undo);
  AddCommand(edit, tr("&Redo"), {"REDO"}, QKeySequence::Redo);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  QAction* extents = view->addAction(tr("Zoom &Extents"));
  connect(extents, &QAction::triggered, this, [this] { m_view->ZoomExtents(); });
  QToolBar* tools = addToolBar(tr("View"));
  tools->addAction(extents);

  // Qt sends this signal for changes made by code as well, and with index -1 when the last tab
  // goes; both are ignored. Tabs count from 0 and SWITCH from 1, so a click on the third tab
  // (index 2) runs SWITCH with "3".
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (m_syncingTabs || index < 0) return;
    if (!m_desktop.RunCommand({"SWITCH", std::to_string(index + 1)})) {
      // Not at the command prompt: the tab stays with the current drawing.
      m_syncingTabs = true;
      // Setting the index back fires the same signal again; without the flag this would run a
      // second SWITCH.
      if (cad::docs::DocumentManager* manager = cad::docs::Manager())
        m_tabs->setCurrentIndex(static_cast<int>(manager->IndexOf(manager->Current())));
      m_syncingTabs = false;
    }
  });
  FillRecent();
  m_pane->Input().setFocus();
}

QAction* MainWindow::AddCommand(QMenu* menu, const QString& text, std::vector<std::string> lines,
                                const QKeySequence& shortcut) {
  QAction* action = menu->addAction(text, shortcut);
  // The lines are captured by value because the action outlives this call.
  connect(action, &QAction::triggered, this, [this, lines] { m_desktop.RunCommand(lines); });
  m_commandActions.push_back(action);
  return action;
}

// Compares the whole text, mnemonic included: "&Save" is found, "Save" is not. Only the items
// directly in a top-level menu are searched, so the entries inside the recent submenu are not
// found.
QAction* MainWindow::FindAction(const QString& text) const {
  for (QAction* menu : menuBar()->actions()) {
    if (!menu->menu()) continue;
    for (QAction* item : menu->menu()->actions())
      if (item->text() == text) return item;
  }
  return nullptr;
}

void MainWindow::OpenFile() {
  // The prompt is checked before the dialog opens, so the user is not asked for a path while no
  // command can start. A cancelled dialog gives an empty path, and nothing runs.
  if (!m_desktop.AtCommandPrompt()) return;
  const QString path = QFileDialog::getOpenFileName(this, tr("Open drawing"), QString(),
                                                    tr("DXF drawings (*.dxf);;All files (*)"));
  if (!path.isEmpty()) m_desktop.RunCommand({"OPEN", path.toStdString()});
}

void MainWindow::SaveAs() {
  if (!m_desktop.AtCommandPrompt()) return;
  // The host asks before it replaces a file; the dialog does not ask as well.
  const QString path = QFileDialog::getSaveFileName(this, tr("Save drawing as"), QString(),
                                                    tr("DXF drawings (*.dxf)"), nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
  if (!path.isEmpty()) m_desktop.RunCommand({"SAVEAS", path.toStdString()});
}

// Moves the current drawing's path to the front of the stored list. With A B C D E stored, opening
// F leaves F A B C D, and opening C leaves C A B D E. A drawing without a path is not remembered.
void MainWindow::RememberRecent() {
  if (!KeepsSettings()) return;
  cad::docs::DocumentManager* manager = cad::docs::Manager();
  if (!manager || !manager->Current() || manager->Current()->Path().empty()) return;
  const QString path = QFileInfo(ToQString(manager->Current()->Path())).absoluteFilePath();
  QSettings settings;
  QStringList recent = settings.value("recent").toStringList();
  // Refresh calls this each time it finds the command prompt waiting, so a path already in front
  // must not write the settings and rebuild the menu again.
  if (!recent.isEmpty() && recent.front() == path) return;
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentCount) recent.removeLast();
  settings.setValue("recent", recent);
  FillRecent();
}

void MainWindow::FillRecent() {
  m_recent->clear();
  const QStringList recent =
      KeepsSettings() ? QSettings().value("recent").toStringList() : QStringList();
  for (const QString& path : recent) {
    QAction* item = m_recent->addAction(QFileInfo(path).fileName());
    item->setToolTip(path);
    // The path is captured by value, since the list is local to this call. The menu shows only the
    // file name; the tooltip holds the full path.
    connect(item, &QAction::triggered, this, [this, path] {
      m_desktop.RunCommand({"OPEN", path.toStdString()});
    });
  }
  m_recent->setEnabled(!recent.isEmpty());
}

void MainWindow::Refresh(const std::string& newTranscript) {
  m_pane->Append(newTranscript);
  const bool atPrompt = m_desktop.AtCommandPrompt();
  for (QAction* action : m_commandActions) action->setEnabled(atPrompt);
  m_recent->setEnabled(atPrompt && !m_recent->actions().isEmpty());
  m_pane->Input().setEnabled(!m_desktop.DialogShown());
  if (cad::docs::DocumentManager* manager = cad::docs::Manager()) {
    // Tabs are added and removed only at the end, then all are retitled by position: closing the
    // first of three drawings drops the third tab and renames the other two. The flag keeps these
    // changes from being taken for clicks.
    m_syncingTabs = true;
    const int count = static_cast<int>(manager->Count());
    while (m_tabs->count() > count) m_tabs->removeTab(m_tabs->count() - 1);
    while (m_tabs->count() < count) m_tabs->addTab(QString());
    for (int i = 0; i < count; ++i) {
      const cad::docs::Document& document = manager->At(static_cast<std::size_t>(i));
      m_tabs->setTabText(i, ToQString(document.docTitle()) + (document.IsModified() ? "*" : ""));
    }
    if (cad::docs::Document* current = manager->Current()) {
      m_tabs->setCurrentIndex(static_cast<int>(manager->IndexOf(current)));
      setWindowTitle(ToQString(current->docTitle()) + (current->IsModified() ? "*" : "") +
                     " - Tallymere");
    }
    m_syncingTabs = false;
    // This may rebuild the recent menu and enable it by its content alone, which agrees with the
    // state set above because it runs only at the prompt.
    if (atPrompt) RememberRecent();
  }
  m_view->Refresh();
}

// A close is first refused and passed to the desktop as a request. Only after AllowClose has set
// m_closing does a later close event go through.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (m_closing) {
    event->accept();
    return;
  }
  event->ignore();
  m_desktop.RequestClose();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Typing anywhere in the window goes to the shown palette, else to the command line.
  if (QWidget* palette = m_desktop.ShownDialog()) {
    QCoreApplication::sendEvent(palette, event);
    return;
  }
  if (m_pane->Input().isEnabled()) {
    m_pane->Input().setFocus();
    QCoreApplication::sendEvent(&m_pane->Input(), event);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

}  // namespace cad::gui
