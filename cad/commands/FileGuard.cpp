/*
 * Guards a drawing's file with a lock and a stamp of how it looked, both kept in the document's
 * file state. On opening, PrepareRead fills the single g_prepared slot and TakePreparedState
 * passes it to the document. On saving, MaySave must be called before the write and NoteSaved
 * after it, with the lock that MaySave handed out.
 */
#include "cad/commands/FileGuard.h"

#include <optional>

#include "cad/commands/CommandLine.h"
#include "cad/sdk/Ads.h"
#include "cad/win/Utf8.h"

namespace cad::commands {
namespace {

class DrawingFileState final : public cad::docs::DocumentFileState {
 public:
  std::unique_ptr<cad::dxf::DrawingLock> lock;
  std::optional<cad::dxf::FileStamp> stamp;  // as read or last saved
  std::wstring path;                         // the file the stamp is of
  std::wstring notice;                       // for the user once the drawing is open
};

// Holds one state between PrepareRead and TakePreparedState, so each read must be claimed before
// the next begins.
std::unique_ptr<DrawingFileState> g_prepared;

// Creates an empty state when the document has none of this type, as for a drawing not read from a
// file; such a state has no stamp, so its first save raises no overwrite question.
DrawingFileState& StateOf(cad::docs::Document& document) {
  if (auto* state = dynamic_cast<DrawingFileState*>(document.FileState())) return *state;
  document.SetFileState(std::make_unique<DrawingFileState>());
  return static_cast<DrawingFileState&>(*document.FileState());
}

// Yes or No; Enter is No. False also when the prompt was cancelled or the script ended.
bool AskOverwrite(const std::wstring& prompt) {
  acedInitGet(0, L"Yes No");
  ACHAR answer[16] = {};
  const int status = acedGetKword(prompt.c_str(), answer, 16);
  return status == RTNORM && std::wstring(answer) == L"Yes";
}

}  // namespace

void PrepareRead(const std::wstring& path) {
  // Replacing the slot first destroys an unclaimed state, and its lock object with it, before a
  // lock is requested again.
  g_prepared = std::make_unique<DrawingFileState>();
  const std::string file = cad::win::EncodeUtf8(path);
  std::string detail;
  switch (cad::dxf::DrawingLock::Take(file, g_prepared->lock, detail)) {
    case cad::dxf::DrawingLock::Outcome::kLocked:
      break;
    case cad::dxf::DrawingLock::Outcome::kHeld:
      g_prepared->notice = path + L" is open in another session (" +
                           cad::win::DecodeUtf8OrBytes(detail) +
                           L"); it is opened read-only: SAVEAS saves it under another name.";
      break;
    case cad::dxf::DrawingLock::Outcome::kNoLock:
      g_prepared->notice = path + L" is opened without a lock (" +
                           cad::win::DecodeUtf8OrBytes(detail) +
                           L"): another session could open it too.";
      break;
  }
  // Taken before reading: a change made while the drawing is read also counts.
  g_prepared->stamp = cad::dxf::StampOf(file);
  g_prepared->path = path;
}

std::unique_ptr<cad::docs::DocumentFileState> TakePreparedState(const std::wstring& path) {
  // Moved out before the path check, so the slot is emptied even when the state belongs to another
  // path.
  std::unique_ptr<DrawingFileState> state = std::move(g_prepared);
  if (state == nullptr || state->path != path) return nullptr;
  if (!state->notice.empty()) PrintLine(state->notice);
  return state;
}

bool MaySave(cad::docs::Document& document, const std::wstring& path,
             std::unique_ptr<cad::dxf::DrawingLock>& lock) {
  lock.reset();
  DrawingFileState& state = StateOf(document);
  const std::string file = cad::win::EncodeUtf8(path);
  // A lock already held for this file is kept; requesting it again is needed only for a different
  // path or when none is held.
  if (state.lock == nullptr || state.lock->Path() != file) {
    std::string detail;
    if (cad::dxf::DrawingLock::Take(file, lock, detail) == cad::dxf::DrawingLock::Outcome::kHeld) {
      ReportError(path + L" is open in another session; use SAVEAS.");
      return false;
    }
  }
  // Compared only when saving to the file the stamp describes. Another target, as with SAVEAS, has
  // no earlier stamp to compare with.
  if (state.stamp && state.path == path && cad::dxf::StampOf(file) != state.stamp &&
      !AskOverwrite(
          path +
          L" was changed by another program since it was opened. Overwrite it? [Yes/No] <N>: ")) {
    PrintLine(L"The drawing was not saved.");
    lock.reset();
    return false;
  }
  return true;
}

void NoteSaved(cad::docs::Document& document, const std::wstring& path,
               std::unique_ptr<cad::dxf::DrawingLock> lock) {
  DrawingFileState& state = StateOf(document);
  // A null lock means nothing new was taken, so the held one stays. A new one replaces it, which
  // lets go of the previous file's lock object after SAVEAS.
  if (lock != nullptr) state.lock = std::move(lock);
  // The save itself changed the file; without a fresh stamp the next save would take that for
  // another program's change.
  state.stamp = cad::dxf::StampOf(cad::win::EncodeUtf8(path));
  state.path = path;
}

}  // namespace cad::commands
