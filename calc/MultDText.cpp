/*
 * Builds new drawing texts in memory, lays them out along a chain of offsets and hands them to the
 * working database. A constructor fills the texts and offsets, SetPositions can then run
 * repeatedly while worldDraw shows the texts, and AppendToDrawing or DiscardTexts ends the preview
 * by emptying both lists. Until then the object owns the texts, so the destructor deletes whatever
 * is left.
 */
#include "calc/MultDText.h"

#include "common/TextHelpers.h"
#include "host/DocData.h"

namespace {

// Height applied to a new text when the settings fix one (0: none fixed).
double FixedTextHeight() { return CurrentDocData().m_textHeight; }

// The space new texts go to, opened for writing; null when it cannot be had.
AcDbBlockTableRecord* OpenCurrentSpace() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (db == nullptr) return nullptr;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return nullptr;
  AcDbBlockTableRecord* space = nullptr;
  const ACHAR* name = db->tilemode() ? ACDB_MODEL_SPACE : ACDB_PAPER_SPACE;
  // The table is closed whether or not the record opens; an opened record stays open for write
  // until the caller closes it.
  if (table->getAt(name, space, AcDb::kForWrite) != Acad::eOk) space = nullptr;
  table->close();
  return space;
}

}  // namespace

CMultDText::CMultDText(const std::vector<std::string>& values, const AcGeVector3d& step) {
  const double height = FixedTextHeight();
  m_texts.reserve(values.size());
  for (const std::string& value : values) {
    AcDbText* text = new AcDbText();
    m_texts.push_back(text);
    text->setTextString(NarrowToWide(value).c_str());
    text->setDatabaseDefaults();
    if (height != 0.0) text->setHeight(height);
  }
  // One offset is enough for any number of texts, as SetPositions uses it again for each
  // neighbour.
  m_offsets.push_back(step);
}

CMultDText::CMultDText(const std::vector<std::string>& values,
                       const std::vector<AcDbObjectId>& sourceIds) {
  const double height = FixedTextHeight();
  const std::size_t count = values.size() < sourceIds.size() ? values.size() : sourceIds.size();
  m_texts.reserve(count);
  AcGePoint3d previous;
  for (std::size_t i = 0; i < count; ++i) {
    AcDbText* source = nullptr;
    // Values and sources are paired by i, not by the number of texts made, so a skipped source
    // does not shift later values onto another source's look.
    if (acdbOpenObject(source, sourceIds[i], AcDb::kForRead) != Acad::eOk) continue;
    AcDbText* text = new AcDbText();
    text->setDatabaseDefaults();
    text->setTextStyle(source->textStyle());
    text->setThickness(source->thickness());
    text->setWidthFactor(source->widthFactor());
    text->setRotation(source->rotation());
    text->setPropertiesFrom(source, false);
    text->setTextString(NarrowToWide(values[i]).c_str());
    text->setHeight(height != 0.0 ? height : source->height());
    // Offsets run between the texts that are made, so that a source that could not be
    // opened leaves no gap measured from somewhere else in the layout.
    if (!m_texts.empty()) m_offsets.push_back(source->position() - previous);
    previous = source->position();
    m_texts.push_back(text);
    source->close();
  }
}

CMultDText::~CMultDText() { DiscardTexts(); }

void CMultDText::SetPositions(const AcGePoint3d& base) {
  AcGePoint3d at = base;
  for (std::size_t i = 0; i < m_texts.size(); ++i) {
    // Sources at x 0, 10 and 25 give the offsets 10 and 15, so a base at 100 puts the texts at
    // 100, 110 and 125.
    if (i > 0 && !m_offsets.empty()) at += m_offsets[(i - 1) % m_offsets.size()];
    m_texts[i]->setPosition(at);
  }
}

void CMultDText::AppendToDrawing() {
  AcDbBlockTableRecord* space = OpenCurrentSpace();
  if (space == nullptr) {
    DiscardTexts();
    return;
  }
  const double height = FixedTextHeight();
  for (AcDbText* text : m_texts) {
    if (space->appendAcDbEntity(text) != Acad::eOk) {
      delete text;
      continue;
    }
    if (height != 0.0) text->setHeight(height);
    text->close();
  }
  space->close();
  // The pointers are dropped without deleting: appended texts now belong to the database and
  // refused ones are already gone.
  m_texts.clear();
  m_offsets.clear();
}

void CMultDText::DiscardTexts() {
  for (AcDbText* text : m_texts) delete text;
  m_texts.clear();
  m_offsets.clear();
}

Adesk::Boolean CMultDText::worldDraw(AcGiWorldDraw* mode) {
  for (AcDbText* text : m_texts) mode->geometry().draw(text);
  return AcDbEntity::worldDraw(mode);
}
