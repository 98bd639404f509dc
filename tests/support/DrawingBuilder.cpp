/*
 * Creates entities, layers and blocks in the drawing that Db() supplies. The Add methods for
 * entities configure a new object first and then hand it to Append, which picks the space, and
 * AppendEntity closes it, so callers keep an id and not an open pointer. Generated block and layer
 * names share one counter, so they do not repeat within a builder.
 */
#include "tests/support/DrawingBuilder.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/AppendEntity.h"

AcDbObjectId DrawingBuilder::Append(AcDbEntity* entity, bool paper) {
  return AppendEntity(paper ? Db()->paperSpaceId() : Db()->modelSpaceId(), entity);
}

AcDbObjectId DrawingBuilder::AddText(const AcGePoint3d& position, const wchar_t* text) {
  return Append(new AcDbText(position, text, AcDbObjectId::kNull, 1.0));
}

AcDbObjectId DrawingBuilder::AddJustifiedText(AcDb::TextHorzMode horizontal,
                                              AcDb::TextVertMode vertical,
                                              const AcGePoint3d& position,
                                              const AcGePoint3d& alignment) {
  auto* text = new AcDbText(position, L"12.5", AcDbObjectId::kNull, 1.0);
  text->setHorizontalMode(horizontal);
  text->setVerticalMode(vertical);
  text->setAlignmentPoint(alignment);
  // Derives the text's placement from the modes and the alignment point, so it has to follow all
  // three setters.
  text->adjustAlignment();
  return Append(text);
}

AcDbObjectId DrawingBuilder::AddLine(const AcGePoint3d& start, const AcGePoint3d& end) {
  return Append(new AcDbLine(start, end));
}

AcDbObjectId DrawingBuilder::AddPolyline(const std::vector<AcGePoint2d>& points,
                                         const std::vector<double>& bulges, bool closed,
                                         double startWidth, double endWidth) {
  auto* polyline = new AcDbPolyline;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Vertices beyond the end of bulges get 0, a straight segment: three points with one bulge
    // curve the first segment only.
    polyline->addVertexAt(static_cast<unsigned>(i), points[i], i < bulges.size() ? bulges[i] : 0.0,
                          startWidth, endWidth);
  }
  polyline->setClosed(closed);
  return Append(polyline);
}

// A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle, and closing the
// polyline adds the second half. Centre (5,5) with radius 2 gives the vertices (5,7) and (5,3).
// The width lies half on each side of that path, so width 2 covers radii 1 to 3.
AcDbObjectId DrawingBuilder::AddDot(const AcGePoint2d& centre, double radius, double width) {
  return AddPolyline(
      {AcGePoint2d(centre.x, centre.y + radius), AcGePoint2d(centre.x, centre.y - radius)},
      {1.0, 1.0}, true, width, width);
}

AcDbObjectId DrawingBuilder::AddBlockReference(const AcGePoint3d& position) {
  AcDbBlockTable* table = nullptr;
  EXPECT_EQ(Db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
  auto* record = new AcDbBlockTableRecord;
  record->setName((L"B" + std::to_wstring(++m_names)).c_str());
  AcDbObjectId block;
  // The definition must be in the block table before a reference can be made, as the reference
  // takes the id returned here.
  EXPECT_EQ(table->add(block, record), Acad::eOk);
  auto* content = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
  EXPECT_EQ(record->appendAcDbEntity(content), Acad::eOk);
  content->close();
  record->close();
  table->close();
  return Append(new AcDbBlockReference(position, block));
}

AcDbObjectId DrawingBuilder::AddOpaque(const wchar_t* typeName, const AcDbExtents& extents) {
  auto* entity = new AcDbOpaqueEntity(typeName);
  entity->setExtents(extents);
  return Append(entity);
}

void DrawingBuilder::Erase(AcDbObjectId id) {
  AcDbEntity* entity = nullptr;
  // A failed ASSERT returns from this method at once, so the null entity is not used; the calling
  // test body goes on.
  ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(entity->erase(), Acad::eOk);
  entity->close();
}

AcDbObjectId DrawingBuilder::AddLayer(const wchar_t* name) {
  AcDbLayerTable* table = nullptr;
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

// The lock comes last: the entity is opened for write and moved while its new layer is still
// unlocked, since a locked layer refuses changes to its entities.
void DrawingBuilder::PutOnLockedLayer(AcDbObjectId id) {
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
