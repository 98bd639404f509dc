// The real host in a benchmark process: one document manager, a fresh current drawing per
// run, and the console fed with the lines a user would type, its output thrown away.
#pragma once

#include <sstream>
#include <string>

#include "cad/docs/DocumentManager.h"
#include "cad/editor/Console.h"

namespace bench_host {

inline cad::docs::DocumentManager& Documents() {
  static cad::docs::DocumentManager documents;
  return documents;
}

// A new empty drawing, made current; the earlier ones are closed.
inline AcDbDatabase* FreshDrawing() {
  AcDbDatabase* db = Documents().NewDrawing().database();
  while (Documents().Count() > 1) Documents().CloseDrawing(Documents().At(0));
  return db;
}

// A window selection around the box, as typed at the selection prompt, ended by Enter.
inline std::string Window(double x1, double y1, double x2, double y2) {
  std::ostringstream os;
  os << "w\n" << x1 << "," << y1 << "\n" << x2 << "," << y2 << "\n\n";
  return os.str();
}

// The console's next lines; what the run prints is dropped.
inline void Feed(const std::string& input) {
  static std::ostringstream sink;
  sink.str("");
  cad::editor::TheConsole().SetOutput(sink, sink);
  cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource(input, "bench"));
}

}  // namespace bench_host
