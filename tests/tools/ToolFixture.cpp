/*
 * Runs a tool inside the host and reads back what it left in the drawing. A run first drops old
 * console output, then queues the scripted answers, and only then starts the tool, which reads
 * them as it prompts. The output taken afterwards goes through one common check before the test
 * sees it. The readers open objects for read and close them again before returning, because the
 * same open-object count is checked after a run and at the end of a test.
 */
#include "tests/tools/ToolFixture.h"

#include <string>

#include "cad/editor/Console.h"

namespace {

// Records a failure without stopping, so the remaining palette steps still run.
void Require(const cad::ui::ActionStatus& status) {
  EXPECT_TRUE(status.done) << testing::PrintToString(status.message);
}

std::string Number(double x) {
  std::string text = std::to_string(x);
  // std::to_string writes six decimals, so the search stops at the point at the latest: 60 becomes
  // "60.000000", then "60." and, after the next line, "60". The zeros of a whole number are
  // therefore kept, and 2.5 gives "2.5".
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// Holds an object open for read for the length of a scope. A failed open is recorded as a test
// failure and may leave the pointer null, so callers test the guard before using it.
template <typename T>
class Opened {
 public:
  explicit Opened(AcDbObjectId id) {
    EXPECT_EQ(acdbOpenObject(m_object, id, AcDb::kForRead), Acad::eOk);
  }
  ~Opened() {
    if (m_object != nullptr) m_object->close();
  }
  // A copy would close the same object a second time.
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

}  // namespace

// Window(-1, -1, 40, 36) gives the lines "w", "-1,-1", "40,36" and an empty one, which ends the
// selection.
std::string Window(double x1, double y1, double x2, double y2) {
  return "w\n" + Number(x1) + "," + Number(y1) + "\n" + Number(x2) + "," + Number(y2) + "\n\n";
}

std::string Picks(const std::vector<AcGePoint2d>& points) {
  std::string input;
  for (const AcGePoint2d& p : points) input += Number(p.x) + "," + Number(p.y) + "\n";
  return input + "\n";
}

void ToolFixture::SetUp() { ASSERT_TRUE(LoadModule()); }

void ToolFixture::TearDown() {
  EXPECT_EQ(Db()->openObjectCount(), 0u) << "an object was left open";
}

AcDbObjectId ToolFixture::AddText(double x, double y, const wchar_t* text, double height) {
  return Append(new AcDbText(AcGePoint3d(x, y, 0), text, AcDbObjectId::kNull, height));
}

void ToolFixture::Configure(const ToolSettings& settings) {
  WithPalette([&](cad::ui::DialogDriver& d) {
    Require(d.Click(settings.output));
    Require(d.Click(settings.arrange));
    Require(d.Choose(IDC_DECIMALS, settings.decimals));
  });
  // Discards what the palette session printed, so that it does not turn up in a later transcript.
  TakeOutput();
}

int ToolFixture::ShownDecimals() {
  // Stays -1 if the palette's callback is not run, a value outside the range of 0 to 5.
  int shown = -1;
  WithPalette([&](cad::ui::DialogDriver& d) { shown = d.State(IDC_DECIMALS).curSel; });
  TakeOutput();
  return shown;
}

// Both checks are non-fatal, so the transcript is returned even after a failure and the caller's
// own expectations still run.
std::string ToolFixture::Checked(std::string transcript) {
  EXPECT_EQ(transcript.find(" open for "), std::string::npos) << transcript;
  EXPECT_EQ(Db()->openObjectCount(), 0u) << "an object was left open";
  return transcript;
}

std::string ToolFixture::Keyword(const std::wstring& keyword, const std::string& input) {
  TakeOutput();
  // Must be set before Enter is pressed, as the tool asks for its answers while the palette call
  // is still running.
  cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource(input, "test"));
  WithPalette([&](cad::ui::DialogDriver& d) {
    Require(d.Paste(IDC_INPUT, keyword));
    Require(d.Enter());
  });
  return Checked(TakeOutput());
}

std::string ToolFixture::Command(const std::wstring& name, const std::string& input) {
  TakeOutput();
  cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource(input, "test"));
  EXPECT_TRUE(Run(name)) << "unknown command";
  return Checked(TakeOutput());
}

std::string ToolFixture::Start(const std::wstring& entry, const std::string& input) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  return entry.rfind(L"qix_", 0) == 0 ? Command(entry, input) : Keyword(entry, input);
}

std::wstring ToolFixture::StringOf(AcDbObjectId id) const {
  Opened<AcDbText> text(id);
  // An unopened text also reads as empty, but the guard has already recorded the failure by then.
  return text ? std::wstring(text->textString()) : std::wstring();
}

AcGePoint3d ToolFixture::TextPoint(AcDbObjectId id, bool alignment) const {
  Opened<AcDbText> text(id);
  if (!text) return {};
  return alignment ? text->alignmentPoint() : text->position();
}

std::pair<AcGePoint3d, AcGePoint3d> ToolFixture::LineEnds(AcDbObjectId id) const {
  Opened<AcDbLine> line(id);
  if (!line) return {};
  return {line->startPoint(), line->endPoint()};
}

AcGePoint3d ToolFixture::BlockPosition(AcDbObjectId id) const {
  Opened<AcDbBlockReference> block(id);
  return block ? block->position() : AcGePoint3d();
}

std::vector<ToolFixture::Vertex> ToolFixture::Vertices(AcDbObjectId id) const {
  std::vector<Vertex> vertices;
  Opened<AcDbPolyline> polyline(id);
  if (!polyline) return vertices;
  for (unsigned i = 0; i < polyline->numVerts(); ++i) {
    Vertex v{};
    polyline->getPointAt(i, v.point);
    polyline->getBulgeAt(i, v.bulge);
    double end = 0.0;
    // Only the start width is kept; the end width is read because the call returns both.
    polyline->getWidthsAt(i, v.width, end);
    vertices.push_back(v);
  }
  return vertices;
}

std::vector<std::wstring> ToolFixture::Strings() const {
  std::vector<std::wstring> strings;
  for (const auto& [text, point] : Texts()) strings.push_back(text);
  return strings;
}

std::vector<std::pair<std::wstring, AcGePoint3d>> ToolFixture::Texts() const {
  std::vector<std::pair<std::wstring, AcGePoint3d>> texts;
  Opened<AcDbBlockTableRecord> space(Db()->modelSpaceId());
  if (!space) return texts;
  AcDbBlockTableRecordIterator* it = nullptr;
  space->newIterator(it);
  for (; !it->done(); it->step()) {
    AcDbEntity* entity = nullptr;
    if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk) continue;
    if (const AcDbText* text = AcDbText::cast(entity))
      texts.emplace_back(text->textString(), text->position());
    // Closed on each pass, whether it is a text or not; an entity left open would fail the count
    // in TearDown.
    entity->close();
  }
  // newIterator hands the iterator to its caller, who must delete it.
  delete it;
  return texts;
}
