// gui_screenshot DRAWING OUT.png: the README's picture of the window, made offscreen. It
// opens the drawing, loads the module from beside the program, types qix_tm, clicks the
// palette's × pad, and writes the window with the palette over it.
#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include "cad/commands/CommandLine.h"
#include "cad/docs/DocumentManager.h"
#include "cad/gui/CommandPane.h"
#include "cad/gui/Desktop.h"
#include "cad/gui/DrawingView.h"
#include "cad/gui/MainWindow.h"
#include "cad/gui/PaletteFrontEnd.h"
#include "cad/modules/ModuleLoader.h"
#include "cad/program/HostCommandTable.h"
#include "resources/resource.h"

// Exits with 2 for wrong arguments, 1 when the drawing, the module or the picture fails, and 0
// once the picture is saved.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_screenshot DRAWING OUT.png\n");
    return 2;
  }
  // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  cad::program::RegisterHostCommands();
  cad::docs::DocumentManager documents;
  cad::modules::ModuleLoader loader;
  std::string error;
  if (documents.OpenDrawing(std::filesystem::path(argv[1]).wstring(), error) == nullptr) {
    std::fprintf(stderr, "gui_screenshot: cannot open %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // The program's own path is resolved through /proc, so the module is found whatever the working
  // folder is.
  const std::filesystem::path module =
      std::filesystem::canonical("/proc/self/exe").parent_path() / "Tallymere v80.arx";
  if (!loader.Load(module.string(), error)) {
    std::fprintf(stderr, "gui_screenshot: %s\n", error.c_str());
    return 1;
  }
  bool written = false;
  {
    // The inner scope destroys the desktop before the module is unloaded and the documents are
    // closed.
    cad::gui::Desktop desktop;
    cad::gui::MainWindow& window = desktop.Window();
    window.resize(1500, 760);
    window.move(0, 0);
    // The steps are only queued here; RunCommandLine below runs them in order, one stage of the
    // picture each.
    desktop.Then([&] {
      QTest::keyClicks(&window.Pane().Input(), "qix_tm");
      QTest::keyClick(&window.Pane().Input(), Qt::Key_Return);
    });
    desktop.Then([&] {
      cad::gui::PaletteWindow* palette = desktop.ShownDialog();
      // Returning early leaves written false, so a palette that never appeared ends in exit status
      // 1.
      if (palette == nullptr) return;
      QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier,
                        palette->ControlRect(IDC_PAD_MULTIPLY).center());
    });
    desktop.Then([&] {
      cad::gui::PaletteWindow* palette = desktop.ShownDialog();
      if (palette == nullptr) return;
      palette->move(window.width() - palette->width() - 10, 90);
      // The palette is a window of its own and is missing from the main window's grab, so it is
      // painted on at its offset from that window. With the width at 1500, a palette 300 wide is
      // placed at x = 1500 - 300 - 10 = 1190.
      QImage picture = window.grab().toImage();
      QPainter painter(&picture);
      painter.drawImage(palette->pos() - window.pos(), palette->grab().toImage());
      painter.end();
      written = picture.save(QString::fromLocal8Bit(argv[2]));
    });
    cad::commands::RunCommandLine();
  }
  loader.UnloadAll();
  documents.CloseAll();
  if (!written)
    std::fprintf(stderr, "gui_screenshot: the picture was not written to %s\n", argv[2]);
  return written ? 0 : 1;
}
