// AcEdJig: the drag loop over the console's input lines.
#include "cad/editor/DragRecorder.h"
#include "cad/editor/InputParser.h"
#include "cad/editor/PointerInput.h"
#include "cad/editor/Prompts.h"
#include "cad/sdk/AcDb.h"
#include "cad/sdk/AcEdJig.h"
#include "cad/sdk/Ads.h"

AcEdJig::AcEdJig() = default;
AcEdJig::~AcEdJig() = default;

// Without an override, drag ends at once with kCancel.
AcEdJig::DragStatus AcEdJig::sampler() { return kCancel; }
Adesk::Boolean AcEdJig::update() { return false; }
AcDbEntity* AcEdJig::entity() const { return nullptr; }

// Each pass asks sampler for one input, which is expected to arrive through acquirePoint; Acquire
// reports back through m_acquired and m_picked. A pick ends the drag, a cursor move goes round
// again, and any status but kNormal and kNoChange is returned as it is.
AcEdJig::DragStatus AcEdJig::drag() {
  cad::editor::ClearDragFrames();
  cad::editor::DragRecorder recorder;
  for (;;) {
    m_acquired = false;
    m_picked = false;
    const DragStatus status = sampler();
    if (status != kNormal && status != kNoChange) return status;
    // A sampler that acquires nothing reads no input, so looping on would never end.
    if (!m_acquired) return kOther;
    if (status == kNoChange) {
      // A pick where the cursor already was: the preview is already in place.
      if (m_picked) return kNormal;
      continue;
    }
    update();
    // Comes after update so that the frame shows the new position; a pick gets its frame too
    // before the drag ends.
    if (AcDbEntity* dragged = entity()) cad::editor::AddDragFrame(recorder.Record(dragged));
    if (m_picked) return kNormal;
  }
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) { return Acquire(point, nullptr); }

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint) {
  return Acquire(point, &basePoint);
}

AcEdJig::DragStatus AcEdJig::Acquire(AcGePoint3d& point, const AcGePoint3d* basePoint) {
  using namespace cad::editor;
  m_acquired = true;
  InputOptions options;
  options.keywords = KeywordList(m_keywords);
  const AcGePoint3d from = basePoint ? *basePoint : LastPoint();
  ParsedPoint parsed;
  bool cursorOnly = false;
  const ScopedPointerRequest pointer(PointerWanted::kDrag);
  const int status = AskLine(m_prompt, options, [&](const std::wstring& line) {
    std::wstring_view text(line);
    // Set afresh for each line, since a refused line is asked again. "~" counts only as the very
    // first character.
    cursorOnly = !text.empty() && text.front() == L'~';
    if (cursorOnly) text.remove_prefix(1);
    if (ParsePoint(text, from, parsed)) return std::wstring();
    return std::wstring(
        L"A point is needed: x,y or x,y,z, @dx,dy, or distance<angle; ~x,y moves the cursor.");
  });
  switch (status) {
    case RTNORM:
      point = parsed.point;
      // Flattened before it is stored, so the last point gets z = 0 as well.
      if (!(m_controls & kAccept3dCoordinates)) point.z = 0.0;
      // Cursor moves leave the last point alone: without a base point, "~@1,0" typed twice gives
      // the same point both times.
      if (!cursorOnly) {
        m_picked = true;
        if (!(m_controls & kDontUpdateLastPoint)) SetLastPoint(point);
      }
      return kNormal;
    case RTNONE:
      return kNull;
    case RTKWORD: {
      const int index = options.keywords.Match(LastKeyword());
      // Only the first nine keywords have a status: index 0 gives kKW1, index 9 gives kOther.
      return index >= 0 && index < 9 ? static_cast<DragStatus>(kKW1 + index) : kOther;
    }
    default:
      return kCancel;
  }
}

AcDbObjectId AcEdJig::append() {
  AcDbEntity* dragged = entity();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (dragged == nullptr || db == nullptr) return AcDbObjectId::kNull;
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    return AcDbObjectId::kNull;
  }
  AcDbObjectId id;
  // On success the entity is closed here; on failure it is left as it was and the caller gets a
  // null id.
  if (space->appendAcDbEntity(id, dragged) == Acad::eOk) {
    dragged->close();
  } else {
    id.setNull();
  }
  space->close();
  return id;
}

// The pointer is into the member string and holds only until the prompt is next set.
const ACHAR* AcEdJig::dispPrompt() const { return m_prompt.c_str(); }
void AcEdJig::setDispPrompt(const ACHAR* prompt) { m_prompt = prompt ? prompt : L""; }

const ACHAR* AcEdJig::keywordList() const { return m_keywords.c_str(); }
void AcEdJig::setKeywordList(const ACHAR* keywords) { m_keywords = keywords ? keywords : L""; }

AcEdJig::UserInputControls AcEdJig::userInputControls() const { return m_controls; }
void AcEdJig::setUserInputControls(UserInputControls controls) { m_controls = controls; }
