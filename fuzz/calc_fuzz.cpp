// Arbitrary bytes as one drawing-bound calculation over a small drawing: the first two
// bytes choose the output and arrangement modes, the first line is the input line as the
// palette hands it over, the rest answers the prompts (selections, points). Engine errors
// are the run's own way to end; anything left open afterwards is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

#include "cad/docs/DocumentManager.h"
#include "cad/editor/Console.h"
#include "cad/sdk/Arx.h"
#include "calc/DrawingCalculation.h"
#include "expr/ExpressionExcept.h"
#include "host/DocData.h"

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

cad::docs::DocumentManager& Documents() {
  static cad::docs::DocumentManager documents;
  return documents;
}

// Two columns of texts, numbers and words mixed, one of them on a locked layer.
void MakeDrawing() {
  AcDbDatabase* db = Documents().NewDrawing().database();
  while (Documents().Count() > 1) Documents().CloseDrawing(Documents().At(0));
  AcDbLayerTable* layers = nullptr;
  db->getLayerTable(layers, AcDb::kForWrite);
  AcDbLayerTableRecord* locked = new AcDbLayerTableRecord();
  locked->setName(L"locked");
  locked->setIsLocked(true);
  AcDbObjectId lockedId;
  if (layers->add(lockedId, locked) == Acad::eOk) {
    locked->close();
  } else {
    delete locked;
  }
  layers->close();
  const wchar_t* contents[] = {L"1", L"2.5", L"x", L"-3", L"1e3", L"\u00d812", L"", L"7"};
  AcDbBlockTableRecord* space = nullptr;
  acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite);
  for (int k = 0; k < 8; ++k) {
    AcDbText* text = new AcDbText(AcGePoint3d(10.0 * (k % 2), -2.0 * (k / 2), 0), contents[k],
                                  AcDbObjectId::kNull, 1.0);
    if (k == 5) text->setLayer(lockedId);
    if (space->appendAcDbEntity(text) == Acad::eOk) {
      text->close();
    } else {
      delete text;
    }
  }
  space->close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NullBuffer nothing;
  static std::ostream sink(&nothing);
  if (size < 2) return 0;
  MakeDrawing();
  CDocData& settings = CurrentDocData();
  settings.m_outputMode = data[0] % 3;
  settings.m_arrangeMode = data[1] % 3;
  settings.m_decimalPlaces = data[0] / 3 % 6;
  settings.m_textHeight = data[1] / 3 % 2 == 0 ? 0.0 : 2.5;
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t end = rest.find('\n');
  const std::string line = rest.substr(0, end);
  const std::string answers = end == std::string::npos ? std::string() : rest.substr(end + 1);
  cad::editor::Console& console = cad::editor::TheConsole();
  console.SetOutput(sink, sink);
  console.SetSource(cad::editor::MakeStringSource(answers, "fuzz"));
  try {
    RunDrawingCalculation(line);
  } catch (const ExpressionExcept&) {
  }
  if (Documents().Current()->database()->openObjectCount() != 0) std::abort();
  return 0;
}
