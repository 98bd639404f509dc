/*
 * Gives a test a drawing and a console on string streams, runs test code as a host command, and
 * fills the drawing with entities. Run passes its body to the registered command through g_body,
 * feeds it the input lines, then checks the status, both output streams and the count of open
 * objects. The Add methods return the new object's id and close what they opened, since an object
 * left open fails the next Run or the destructor.
 */
#include "tests/drawing/DrawingFixture.h"

#include <iostream>

#include "cad/commands/CommandLine.h"
#include "cad/editor/Console.h"
#include "tests/cad/db/AppendEntity.h"

namespace {

// The command is registered as a plain function without arguments, so the body reaches it through
// this global, filled just while Run is in its command.
std::function<void()> g_body;

void RunBody() {
  // Calling an empty std::function throws, so the command does nothing when started outside Run.
  if (g_body) g_body();
}

constexpr const wchar_t* kGroup = L"DRAWING_TEST";
constexpr const wchar_t* kCommand = L"DRAWINGTEST";

}  // namespace

DrawingFixture::DrawingFixture() {
  cad::editor::TheConsole().SetOutput(m_out, m_err);
  m_documents.NewDrawing();
  EXPECT_EQ(acedRegCmds->addCommand(kGroup, kCommand, kCommand, ACRX_CMD_MODAL, RunBody), Acad::eOk);
}

// The console outlives this object and writes to m_out and m_err, so it must get the standard
// streams back before those members are destroyed.
DrawingFixture::~DrawingFixture() {
  acedRegCmds->removeGroup(kGroup);
  EXPECT_EQ(Db()->openObjectCount(), 0u) << "an object was left open";
  cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource(""));
  cad::editor::TheConsole().SetOutput(std::cout, std::cerr);
}

std::string DrawingFixture::Run(const std::function<void()>& body, const std::string& input) {
  cad::editor::Console& console = cad::editor::TheConsole();
  // A new source for each run drops the lines an earlier run left unread.
  console.SetSource(cad::editor::MakeStringSource(input, "test"));
  m_out.str("");
  m_err.str("");
  g_body = body;
  const cad::commands::RunStatus status = cad::commands::RunCommand(kCommand, false);
  g_body = nullptr;
  EXPECT_EQ(status, cad::commands::RunStatus::kDone);
  const std::string transcript = m_out.str();
  EXPECT_EQ(transcript.find(" open for "), std::string::npos) << transcript;
  EXPECT_EQ(m_err.str().find(" open for "), std::string::npos) << m_err.str();
  EXPECT_EQ(Db()->openObjectCount(), 0u) << "an object was left open";
  return transcript;
}

AcDbObjectId DrawingFixture::Append(AcDbEntity* entity, bool paper) {
  return AppendEntity(paper ? Db()->paperSpaceId() : Db()->modelSpaceId(), entity);
}

AcDbObjectId DrawingFixture::AddText(const AcGePoint3d& position, const wchar_t* text) {
  return Append(new AcDbText(position, text, AcDbObjectId::kNull, 1.0));
}

AcDbObjectId DrawingFixture::AddJustifiedText(AcDb::TextHorzMode horizontal, AcDb::TextVertMode vertical,
                                              const AcGePoint3d& position, const AcGePoint3d& alignment) {
  auto* text = new AcDbText(position, L"12.5", AcDbObjectId::kNull, 1.0);
  // The modes come first: left on the baseline is placed by its position, the other modes use the
  // alignment point, and adjustAlignment works from all of these.
  text->setHorizontalMode(horizontal);
  text->setVerticalMode(vertical);
  text->setAlignmentPoint(alignment);
  text->adjustAlignment();
  return Append(text);
}

AcDbObjectId DrawingFixture::AddLine(const AcGePoint3d& start, const AcGePoint3d& end) {
  return Append(new AcDbLine(start, end));
}

AcDbObjectId DrawingFixture::AddPolyline(const std::vector<AcGePoint2d>& points, const std::vector<double>& bulges,
                                         bool closed, double startWidth, double endWidth) {
  auto* polyline = new AcDbPolyline;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Vertices beyond the end of bulges get 0, a straight segment: three points with bulges {1}
    // curve only the first segment.
    polyline->addVertexAt(static_cast<unsigned>(i), points[i], i < bulges.size() ? bulges[i] : 0.0, startWidth,
                          endWidth);
  }
  polyline->setClosed(closed);
  return Append(polyline);
}

// A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle. The radius is
// that of the centre line: radius 0.5 with width 1 fills the disc out to 1.
AcDbObjectId DrawingFixture::AddDot(const AcGePoint2d& centre, double radius, double width) {
  return AddPolyline({AcGePoint2d(centre.x, centre.y + radius), AcGePoint2d(centre.x, centre.y - radius)}, {1.0, 1.0},
                     true, width, width);
}

AcDbObjectId DrawingFixture::AddBlockReference(const AcGePoint3d& position) {
  AcDbBlockTable* table = nullptr;
  EXPECT_EQ(Db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
  auto* record = new AcDbBlockTableRecord;
  // The counter is shared with PutOnLockedLayer, so names stay unique within a fixture but may
  // skip numbers.
  record->setName((L"B" + std::to_wstring(++m_names)).c_str());
  AcDbObjectId block;
  EXPECT_EQ(table->add(block, record), Acad::eOk);
  auto* content = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
  EXPECT_EQ(record->appendAcDbEntity(content), Acad::eOk);
  content->close();
  record->close();
  table->close();
  return Append(new AcDbBlockReference(position, block));
}

AcDbObjectId DrawingFixture::AddOpaque(const wchar_t* typeName, const AcDbExtents& extents) {
  auto* entity = new AcDbOpaqueEntity(typeName);
  entity->setExtents(extents);
  return Append(entity);
}

void DrawingFixture::Erase(AcDbObjectId id) {
  AcDbEntity* entity = nullptr;
  // ASSERT leaves the method here, so a failed open never reaches the null pointer below.
  ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(entity->erase(), Acad::eOk);
  entity->close();
}

AcDbObjectId DrawingFixture::AddLayer(const wchar_t* name) {
  AcDbLayerTable* table = nullptr;
  // ASSERT cannot be used in a function that returns a value, hence the check for null and the
  // null id, which PutOnLockedLayer tests.
  EXPECT_EQ(Db()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
  if (table == nullptr) return AcDbObjectId::kNull;
  auto* layer = new AcDbLayerTableRecord;
  layer->setName(name);
  AcDbObjectId id;
  EXPECT_EQ(table->add(id, layer), Acad::eOk);
  layer->close();
  table->close();
  return id;
}

// The layer is locked last, because an entity on a locked layer cannot be opened for write to be
// changed.
void DrawingFixture::PutOnLockedLayer(AcDbObjectId id) {
  const AcDbObjectId layerId = AddLayer((L"LOCKED" + std::to_wstring(++m_names)).c_str());
  ASSERT_FALSE(layerId.isNull());
  AcDbEntity* entity = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(entity->setLayer(layerId), Acad::eOk);
  entity->close();
  AcDbLayerTableRecord* record = nullptr;
  ASSERT_EQ(acdbOpenObject(record, layerId, AcDb::kForWrite), Acad::eOk);
  record->setIsLocked(true);
  record->close();
}
