// Arbitrary bytes as one routed palette input over a small drawing: the first two bytes
// choose the output and arrangement modes, the first line is the input line as the palette
// hands it over (a drawing-bound calculation when it starts with "=", else a keyword tool
// or a literal text; tools.dict names the keywords), the rest answers the prompts
// (selections, points, numbers). Engine errors are the run's own way to end; anything
// left open afterwards is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "cad/docs/DocumentManager.h"
#include "cad/editor/Console.h"
#include "cad/sdk/Arx.h"
#include "calc/DrawingCalculation.h"
#include "expr/ExpressionExcept.h"
#include "host/DocData.h"
#include "tools/KeywordTools.h"

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

cad::docs::DocumentManager& Documents() {
  static cad::docs::DocumentManager documents;
  return documents;
}

// Two columns of texts, numbers, words and control codes mixed, one of them on a locked
// layer; beside them lines, rebar dots, a polyline that is no dot and block references.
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
  const wchar_t* contents[] = {L"&12",      L"2.5", L"x",       L"-3",    L"%%13225",
                               L"\u00d812", L"",    L"L=1,250", L"1.2.3", L"&12"};
  std::vector<AcDbEntity*> entities;
  for (int k = 0; k < 10; ++k) {
    AcDbText* text = new AcDbText(AcGePoint3d(10.0 * (k % 2), -2.0 * (k / 2), 0), contents[k],
                                  AcDbObjectId::kNull, 1.0);
    if (k == 5) text->setLayer(lockedId);
    entities.push_back(text);
  }
  entities.push_back(new AcDbLine(AcGePoint3d(20, 0, 0), AcGePoint3d(20, 5, 0)));
  entities.push_back(new AcDbLine(AcGePoint3d(23, 0, 0), AcGePoint3d(26, 4, 12)));
  for (int k = 0; k < 3; ++k) {
    auto* polyline = new AcDbPolyline;
    const double x = 30.0 + 3.0 * k;
    polyline->addVertexAt(0, AcGePoint2d(x, 1), 1.0, 0.5, 0.5);
    polyline->addVertexAt(1, AcGePoint2d(x, -1), k == 2 ? 0.0 : 1.0, 0.5, 0.5);
    polyline->setClosed(true);
    entities.push_back(polyline);
  }
  AcDbBlockTable* blocks = nullptr;
  db->getBlockTable(blocks, AcDb::kForWrite);
  auto* record = new AcDbBlockTableRecord;
  record->setName(L"MARK");
  AcDbObjectId block;
  if (blocks->add(block, record) == Acad::eOk) {
    record->close();
  } else {
    delete record;
  }
  blocks->close();
  entities.push_back(new AcDbBlockReference(AcGePoint3d(40, 0, 0), block));
  entities.push_back(new AcDbBlockReference(AcGePoint3d(45, 3, 0), block));
  AcDbBlockTableRecord* space = nullptr;
  acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite);
  for (AcDbEntity* entity : entities) {
    if (space->appendAcDbEntity(entity) == Acad::eOk) {
      entity->close();
    } else {
      delete entity;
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
    if (line.size() > 1 && line[0] == '=' && line[1] != '=') {
      RunDrawingCalculation(line);
    } else if (!line.empty()) {
      DispatchKeyword(BuildKeywordTools(), line[0] == '=' ? line.substr(1) : line);
    }
  } catch (const ExpressionExcept&) {
  }
  if (Documents().Current()->database()->openObjectCount() != 0) std::abort();
  return 0;
}
