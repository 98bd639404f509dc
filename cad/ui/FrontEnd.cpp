/*
 * Keeps a single pointer to the front end in force and falls back to a terminal one, built on
 * first need and never deleted.
 */
#include "cad/ui/FrontEnd.h"

#include "cad/ui/TerminalFrontEnd.h"

namespace cad::ui {
namespace {

FrontEnd* g_installed = nullptr;

}  // namespace

FrontEnd& CurrentFrontEnd() {
  if (g_installed) return *g_installed;
  static TerminalFrontEnd* terminal = new TerminalFrontEnd(cad::editor::TheConsole());
  return *terminal;
}

FrontEnd* SetFrontEnd(FrontEnd* frontEnd) {
  FrontEnd* previous = g_installed;
  g_installed = frontEnd;
  return previous;
}

}  // namespace cad::ui
