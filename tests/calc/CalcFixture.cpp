/*
 * Lets a test run a piece of code as a real host command and look at the drawing afterwards. Run
 * feeds the console, parks the code in a global, and starts a registered command whose function
 * calls it; then it checks how the command ended and that no object is still open. The other
 * methods open objects directly and must close each one again, since the open-object count is
 * checked after each run and at the end. The console and the command table outlive a fixture, so
 * the destructor undoes what the constructor set.
 */
#include "tests/calc/CalcFixture.h"

#include <iostream>

#include "cad/commands/CommandLine.h"
#include "cad/editor/Console.h"
#include "common/TextHelpers.h"
#include "host/DocData.h"

namespace {

// The command is registered with a plain function that can capture nothing, so the code to run
// reaches it through this variable.
std::function<void()> g_body;

void RunBody() {
  if (g_body) g_body();
}

constexpr const wchar_t* kGroup = L"CALC_TEST";
constexpr const wchar_t* kCommand = L"CALCTEST";

// The stream's default precision is six significant digits, so 1234567 would be typed as
// 1.23457e+06; the coordinates should stay short.
std::string Number(double x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

}  // namespace

// GoogleTest finds this overload by argument lookup, so it must stay in the namespace of SeenText;
// failed comparisons then show readable fields.
void PrintTo(const SeenText& text, std::ostream* os) {
  *os << "\"" << WideToNarrow(text.text) << "\" at (" << text.position.x << "," << text.position.y
      << "," << text.position.z << ") h " << text.height << " rot " << text.rotation << " layer "
      << WideToNarrow(text.layer);
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  // Resuming behind each match counts without overlap: "aa" occurs twice in "aaaa". The part must
  // not be empty, or the position would never advance.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

std::string Window(double x1, double y1, double x2, double y2) {
  // Window(0, 1, 2, 3) gives "w", "0,1", "2,3" and an empty line; that last line ends the
  // selection.
  return "w\n" + Number(x1) + "," + Number(y1) + "\n" + Number(x2) + "," + Number(y2) + "\n\n";
}

CalcFixture::CalcFixture() {
  cad::editor::TheConsole().SetOutput(m_out, m_err);
  m_documents.NewDrawing();
  // The settings manager of this process was made before the document manager, so a
  // record of an earlier drawing at the same address could still be there.
  CurrentDocData() = CDocData();
  // Expects eOk for every fixture, which relies on the destructor having removed the group of the
  // one before.
  EXPECT_EQ(acedRegCmds->addCommand(kGroup, kCommand, kCommand, ACRX_CMD_MODAL, RunBody), Acad::eOk);
}

CalcFixture::~CalcFixture() {
  acedRegCmds->removeGroup(kGroup);
  EXPECT_EQ(Db()->openObjectCount(), 0u) << "an object was left open";
  cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource(""));
  // m_out and m_err are destroyed with the fixture, so the console must stop using them first.
  cad::editor::TheConsole().SetOutput(std::cout, std::cerr);
}

std::string CalcFixture::Run(const std::function<void()>& body, const std::string& input) {
  cad::editor::Console& console = cad::editor::TheConsole();
  console.SetSource(cad::editor::MakeStringSource(input, "test"));
  // Emptied so that the transcript returned holds the output of this run only.
  m_out.str("");
  m_err.str("");
  g_body = body;
  const cad::commands::RunStatus status = cad::commands::RunCommand(kCommand, false);
  // The code often captures locals of the test by reference, so it must not stay callable after
  // the run.
  g_body = nullptr;
  EXPECT_EQ(status, cad::commands::RunStatus::kDone);
  const std::string transcript = m_out.str();
  EXPECT_EQ(transcript.find(" open for "), std::string::npos) << transcript;
  EXPECT_EQ(m_err.str().find(" open for "), std::string::npos) << m_err.str();
  EXPECT_EQ(Db()->openObjectCount(), 0u) << "an object was left open";
  return transcript;
}

AcDbObjectId CalcFixture::AddText(double x, double y, const wchar_t* text, bool paper) {
  AcDbBlockTableRecord* space = nullptr;
  // EXPECT rather than ASSERT, here and in AddLayer: a fatal assertion returns without a value and
  // does not compile in a function that returns one.
  EXPECT_EQ(acdbOpenObject(space, paper ? Db()->paperSpaceId() : Db()->modelSpaceId(), AcDb::kForWrite),
            Acad::eOk);
  AcDbText* entity = new AcDbText(AcGePoint3d(x, y, 0), text, AcDbObjectId::kNull, 1.0);
  AcDbObjectId id;
  EXPECT_EQ(space->appendAcDbEntity(id, entity), Acad::eOk);
  entity->close();
  space->close();
  return id;
}

void CalcFixture::Erase(AcDbObjectId id) {
  AcDbEntity* entity = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(entity->erase(), Acad::eOk);
  entity->close();
}

AcDbObjectId CalcFixture::AddLayer(const wchar_t* name) {
  AcDbLayerTable* table = nullptr;
  EXPECT_EQ(Db()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
  AcDbLayerTableRecord* layer = new AcDbLayerTableRecord();
  layer->setName(name);
  AcDbObjectId id;
  EXPECT_EQ(table->add(id, layer), Acad::eOk);
  layer->close();
  table->close();
  return id;
}

void CalcFixture::PutOnLockedLayer(AcDbObjectId id) {
  // The counter gives each call its own layer name: locked1, locked2 and so on.
  const std::wstring name = L"locked" + std::to_wstring(++m_layers);
  const AcDbObjectId layerId = AddLayer(name.c_str());
  AcDbEntity* entity = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eOk);
  // The entity moves while the layer is still unlocked, because an entity on a locked layer cannot
  // be opened for write in the usual way.
  EXPECT_EQ(entity->setLayer(layerId), Acad::eOk);
  entity->close();
  AcDbLayerTableRecord* layer = nullptr;
  ASSERT_EQ(acdbOpenObject(layer, layerId, AcDb::kForWrite), Acad::eOk);
  layer->setIsLocked(true);
  layer->close();
}

std::vector<SeenText> CalcFixture::Texts(bool paper) const {
  std::vector<SeenText> texts;
  AcDbBlockTableRecord* space = nullptr;
  EXPECT_EQ(acdbOpenObject(space, paper ? Db()->paperSpaceId() : Db()->modelSpaceId(), AcDb::kForRead),
            Acad::eOk);
  if (space == nullptr) return texts;
  AcDbBlockTableRecordIterator* it = nullptr;
  EXPECT_EQ(space->newIterator(it), Acad::eOk);
  for (; it != nullptr && !it->done(); it->step()) {
    AcDbEntity* entity = nullptr;
    if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
    if (const AcDbText* text = AcDbText::cast(entity)) {
      texts.push_back({text->textString(), text->position(), text->height(), text->layer(), text->rotation()});
    }
    // Outside the cast check on purpose: entities that are not texts were opened too and need
    // closing.
    entity->close();
  }
  delete it;
  space->close();
  return texts;
}

std::vector<std::wstring> CalcFixture::Strings(bool paper) const {
  std::vector<std::wstring> strings;
  for (const SeenText& text : Texts(paper)) strings.push_back(text.text);
  return strings;
}

std::wstring CalcFixture::StringOf(AcDbObjectId id) const {
  AcDbText* text = nullptr;
  // The last argument also opens erased objects, so the string of an erased text can still be
  // read.
  EXPECT_EQ(acdbOpenObject(text, id, AcDb::kForRead, true), Acad::eOk);
  if (text == nullptr) return L"<unreadable>";
  std::wstring s = text->textString();
  text->close();
  return s;
}
