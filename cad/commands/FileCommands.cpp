/*
 * Asks for file names, writes the current drawing and opens others, and answers the save question
 * put before a drawing closes. Prompts go through Ask, which turns Enter into an empty answer;
 * AskChoice builds on it for lettered choices. QSAVE, SAVEAS and the save question end in SaveTo,
 * which asks the file guard for leave, writes, then records the new state. DXFOUT writes directly
 * and leaves the drawing's path and guard state alone. InstallFileLayer has to run before the
 * document manager can read drawings through the function set here.
 */
#include "cad/commands/FileCommands.h"

#include <sys/stat.h>

#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/commands/CommandLine.h"
#include "cad/commands/FileGuard.h"
#include "cad/commands/FileQuestions.h"
#include "cad/docs/DocumentManager.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/dxf/Release.h"
#include "cad/editor/Console.h"
#include "cad/sdk/Ads.h"
#include "cad/win/Utf8.h"

namespace cad::commands {
namespace {

// Size in characters of the buffer one answer is read into; a longer answer is refused and asked
// again, not cut short.
constexpr std::size_t kMaxAnswer = 4096;

// Blanks inside the text stay: for "  a b " the first kept index is 2 and the last 4, so 4 - 2 + 1
// = 3 characters are taken. Text of blanks alone gives an empty string, which callers treat as
// Enter.
std::wstring Trimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return L"";
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// A whole answer line, blanks trimmed. RTNORM with the text (empty for Enter), or the
// prompt's status.
int Ask(const std::wstring& prompt, std::wstring& answer) {
  std::vector<ACHAR> buffer(kMaxAnswer);
  for (;;) {
    // The 1 lets the answer contain spaces, so a path with blanks arrives whole and Enter alone
    // ends it.
    const int rc = acedGetString(1, prompt.c_str(), buffer.data(), buffer.size());
    if (rc == RTINPUTTRUNCATED) {
      // Reject returning false means no further answer can be asked for, so the caller gets a
      // cancel instead of looping forever.
      if (!cad::editor::TheConsole().Reject(L"The answer is too long.")) return RTCAN;
      continue;
    }
    if (rc == RTNORM) answer = Trimmed(buffer.data());
    // Enter becomes a normal, empty answer, so callers test answer.empty() and treat a status
    // other than RTNORM as a cancel.
    if (rc == RTNONE) {
      answer.clear();
      return RTNORM;
    }
    return rc;
  }
}

// The letter must be a capital, because AskChoice compares it unchanged with the upper-cased
// answer; the word may be in mixed case.
struct Choice {
  wchar_t letter;
  const wchar_t* word;
};

// One of choices by its letter or whole word (case ignored), Enter giving fallback.
// Escape or the end of the run gives 0.
wchar_t AskChoice(const std::wstring& prompt, const std::vector<Choice>& choices,
                  wchar_t fallback) {
  for (;;) {
    std::wstring answer;
    if (Ask(prompt, answer) != RTNORM) return 0;
    if (answer.empty()) return fallback;
    std::wstring upper;
    for (wchar_t c : answer) upper += static_cast<wchar_t>(std::towupper(c));
    for (const Choice& choice : choices) {
      std::wstring word = choice.word;
      for (wchar_t& c : word) c = static_cast<wchar_t>(std::towupper(c));
      // Either the single letter or the full word matches: "y" and "YES" both give Y, while "ye"
      // matches nothing and is asked again.
      if (upper == std::wstring(1, choice.letter) || upper == word) return choice.letter;
    }
    std::wstring expected;
    for (const Choice& choice : choices)
      expected += (expected.empty() ? L"" : L", ") + std::wstring(choice.word);
    if (!cad::editor::TheConsole().Reject(L"Answer " + expected + L".")) return 0;
  }
}

// Succeeds for a folder as well as a file, since only the success of stat is tested.
bool Exists(const std::wstring& path) {
  struct stat info;
  return stat(cad::win::EncodeUtf8(path).c_str(), &info) == 0;
}

// Reports the missing drawing itself, so callers just return on null.
cad::docs::Document* CurrentDrawing() {
  cad::docs::DocumentManager* manager = cad::docs::Manager();
  cad::docs::Document* document = manager != nullptr ? manager->Current() : nullptr;
  if (document == nullptr) ReportError(L"No drawing is open.");
  return document;
}

// Writes the drawing to path; reports a failure (the run's status becomes 1).
bool SaveTo(cad::docs::Document& document, const std::wstring& path) {
  // Owned here while the file is written: if the save fails, a newly taken lock goes with this
  // function and the drawing's state stays as it was.
  std::unique_ptr<cad::dxf::DrawingLock> lock;
  if (!MaySave(document, path, lock)) return false;
  std::string error;
  if (!cad::dxf::SaveDrawing(*document.database(), cad::win::EncodeUtf8(path), &error)) {
    ReportError(L"The drawing was not saved: " + cad::win::DecodeUtf8OrBytes(error));
    return false;
  }
  // Follows the write, because the guard stamps the file as it now stands. MarkSaved comes after
  // it and so is reached only by a successful save.
  NoteSaved(document, path, std::move(lock));
  document.MarkSaved(path);
  PrintLine(L"Saved " + path + L" (" +
            cad::win::DecodeUtf8OrBytes(cad::dxf::DrawingVersion(*document.database())) + L").");
  return true;
}

// Asks for the file name (Enter keeps the drawing's own) and whether to replace a file
// that exists; then saves. False when cancelled or failed.
bool SaveAsked(cad::docs::Document& document) {
  // A drawing without a path offers its title, which then serves as the path if Enter is pressed.
  std::wstring current =
      document.Path().empty() ? std::wstring(document.docTitle()) : document.Path();
  std::wstring path;
  if (Ask(L"Enter file name <" + current + L">: ", path) != RTNORM) return false;
  if (path.empty()) path = current;
  // Enter on a drawing that already has a file also reaches this question, since the path then
  // exists. QSAVE avoids it by calling SaveTo directly.
  if (!MayReplace(path)) {
    PrintLine(L"The drawing was not saved.");
    return false;
  }
  return SaveTo(document, path);
}

}  // namespace

void RunOpen() {
  std::wstring path;
  // An empty name ends the command like a cancel; there is no default drawing to open.
  if (Ask(L"Enter name of drawing to open: ", path) != RTNORM || path.empty()) return;
  cad::docs::DocumentManager* manager = cad::docs::Manager();
  if (manager == nullptr) return;
  std::string error;
  if (manager->OpenDrawing(path, error) == nullptr) {
    ReportError(L"Cannot open " + path + L": " + cad::win::DecodeUtf8OrBytes(error));
    return;
  }
  PrintLine(L"Opened " + path + L".");
}

void RunQsave() {
  cad::docs::Document* document = CurrentDrawing();
  if (document == nullptr) return;
  // Without a path there is nowhere to save to yet, so the first QSAVE acts like SAVEAS.
  if (document->Path().empty()) {
    SaveAsked(*document);
    return;
  }
  SaveTo(*document, document->Path());
}

void RunSaveAs() {
  if (cad::docs::Document* document = CurrentDrawing()) SaveAsked(*document);
}

// Writes a copy in the release asked for; the drawing keeps its own file and release.
void RunDxfOut() {
  cad::docs::Document* document = CurrentDrawing();
  if (document == nullptr) return;
  const std::wstring current =
      document->Path().empty() ? std::wstring(document->docTitle()) : document->Path();
  std::wstring path;
  if (Ask(L"Enter file name <" + current + L">: ", path) != RTNORM) return;
  if (path.empty()) path = current;
  const std::string own = cad::dxf::DrawingVersion(*document->database());
  // The default follows the drawing's own release only for AC1015; any other release is offered
  // R2018.
  const wchar_t* fallback = own == "AC1015" ? L"R2000" : L"R2018";
  std::string version;
  // An unknown answer leaves version empty and goes round again. With or without the R, in either
  // case, is accepted: "r2000" becomes "R2000" and gives AC1015.
  while (version.empty()) {
    std::wstring answer;
    if (Ask(L"Enter release [R2000/R2018] <" + std::wstring(fallback) + L">: ", answer) != RTNORM)
      return;
    if (answer.empty()) answer = fallback;
    for (wchar_t& c : answer) c = static_cast<wchar_t>(std::towupper(c));
    if (answer == L"R2000" || answer == L"2000") version = "AC1015";
    if (answer == L"R2018" || answer == L"2018") version = "AC1032";
    if (version.empty() && !cad::editor::TheConsole().Reject(L"Answer R2000, R2018.")) return;
  }
  if (!MayReplace(path)) {
    PrintLine(L"The drawing was not written.");
    return;
  }
  std::string error;
  // Neither NoteSaved nor MarkSaved follows, so a later QSAVE still goes to the drawing's own path
  // and the export does not count as saving it.
  if (!cad::dxf::SaveDrawingInRelease(*document->database(), cad::win::EncodeUtf8(path), version,
                                      &error)) {
    ReportError(L"The drawing was not written: " + cad::win::DecodeUtf8OrBytes(error));
    return;
  }
  PrintLine(L"Wrote " + path + L" (" + cad::win::DecodeUtf8OrBytes(version) + L").");
}

namespace {

// NAME.recover.dxf beside the drawing's file (in the working folder for a drawing never
// saved), else in the temporary folder; saves the drawing there and says where. The
// drawing keeps its own file.
bool SaveEmergencyCopy(cad::docs::Document& document) {
  // For /work/plan.dxf the stem is "plan", so /work/plan.recover.dxf is tried first. With no path,
  // parent_path is empty and the name stays relative.
  const std::filesystem::path own = document.Path().empty()
                                        ? std::filesystem::path(document.docTitle())
                                        : std::filesystem::path(document.Path());
  const std::filesystem::path name = own.stem().wstring() + L".recover.dxf";
  std::string error;
  for (const std::filesystem::path& copy :
       {own.parent_path() / name, std::filesystem::temp_directory_path() / name}) {
    // The first copy that succeeds ends the loop; if both fail, the error reported below comes
    // from the last attempt.
    if (cad::dxf::SaveDrawing(*document.database(), copy.string(), &error)) {
      PrintLine(L"An emergency copy of " + std::wstring(document.docTitle()) + L" is saved as " +
                copy.wstring() + L".");
      return true;
    }
  }
  ReportError(L"No emergency copy of " + std::wstring(document.docTitle()) + L" could be saved: " +
              cad::win::DecodeUtf8OrBytes(error));
  return false;
}

// CLOSE and QUIT ask this for each drawing with unsaved changes.
bool AskToSave(cad::docs::Document& document) {
  const wchar_t answer = AskChoice(
      L"Save changes to " + std::wstring(document.docTitle()) + L"? [Yes/No/Cancel] <Y>: ",
      {{L'Y', L"Yes"}, {L'N', L"No"}, {L'C', L"Cancel"}}, L'Y');
  if (answer == L'N') return true;
  // The end of input at a terminal here (a second Ctrl-D) is No, once the work is safe.
  if (answer == 0 && cad::editor::TheConsole().TerminalInputEnded())
    return SaveEmergencyCopy(document);
  if (answer != L'Y') return false;
  return document.Path().empty() ? SaveAsked(document) : SaveTo(document, document.Path());
}

}  // namespace

int AskFileName(const std::wstring& prompt, std::wstring& answer) { return Ask(prompt, answer); }

// The existence test comes first, so a new name raises no question. Enter, No and a cancelled
// prompt all count as not replacing.
bool MayReplace(const std::wstring& path) {
  return !Exists(path) || AskChoice(path + L" already exists. Replace it? [Yes/No] <N>: ",
                                    {{L'Y', L"Yes"}, {L'N', L"No"}}, L'N') == L'Y';
}

namespace {
// Shared by MakeEntitiesAtLoad and the installed reader, which looks at it on each read, so a
// change takes effect from the next drawing opened.
cad::dxf::Making g_making = cad::dxf::Making::kWhenNeeded;
}  // namespace

void MakeEntitiesAtLoad(bool atLoad) {
  g_making = atLoad ? cad::dxf::Making::kAtLoad : cad::dxf::Making::kWhenNeeded;
}

void InstallFileLayer() {
  cad::docs::SetDrawingReader([](const std::wstring& path, std::string& error) {
    // Must precede ReadDrawing: it takes the lock and stamp that TakePreparedState later hands to
    // the opened drawing.
    PrepareRead(path);
    return cad::dxf::ReadDrawing(cad::win::EncodeUtf8(path), &error, g_making);
  });
  cad::docs::SetFileStateSource(&TakePreparedState);
  SetSaveQuestion(&AskToSave);
}

}  // namespace cad::commands
