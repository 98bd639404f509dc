/*
 * Asks for a file name and a frame, has the picture drawn in memory and writes it to disk.
 * RunSvgOut runs the steps in order, and cancelling the name or the frame ends it before anything
 * is written. The answers about the frame and the marked objects travel in SvgOptions to
 * DrawSvgPicture, which returns the SVG text and fills the counts for the closing message.
 */
#include "cad/commands/SvgOut.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cad/commands/CommandLine.h"
#include "cad/commands/SvgPicture.h"
#include "cad/docs/DocumentManager.h"
#include "cad/editor/Console.h"
#include "cad/editor/InputParser.h"
#include "cad/sdk/Ads.h"
#include "cad/win/Utf8.h"

namespace cad::commands {
namespace {

// Size of the input buffer in characters, not in UTF-8 bytes.
constexpr std::size_t kMaxName = 4096;

// The drawing's file (or name) with the extension .svg.
std::wstring DefaultName(const cad::docs::Document& document) {
  std::wstring name = document.Path().empty() ? std::wstring(document.docTitle()) : document.Path();
  const std::size_t slash = name.find_last_of(L'/');
  // A dot counts as the start of an extension only after the last slash: "/a/plan.dwg" becomes
  // "/a/plan.svg", while "/a.b/plan" becomes "/a.b/plan.svg".
  const std::size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) name.erase(dot);
  return name + L".svg";
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The file name, Enter giving fallback; false when cancelled.
bool AskFileName(const std::wstring& fallback, std::wstring& name) {
  std::vector<ACHAR> buffer(kMaxName);
  const std::wstring prompt = L"Enter SVG file name <" + fallback + L">: ";
  for (;;) {
    // The 1 lets the name contain blanks, so only Enter ends the input.
    const int rc = acedGetString(1, prompt.c_str(), buffer.data(), buffer.size());
    if (rc == RTNONE) {
      name = fallback;
      return true;
    }
    // Reject decides whether to go on: true asks for the name again, false ends the command.
    if (rc == RTINPUTTRUNCATED) {
      if (!cad::editor::TheConsole().Reject(L"The name is too long.")) return false;
      continue;
    }
    if (rc != RTNORM) return false;
    // A name of blanks only is treated like Enter.
    name = cad::editor::TrimBlanks(buffer.data());
    if (name.empty()) name = fallback;
    return true;
  }
}

bool ConfirmReplace(const std::wstring& name) {
  ACHAR answer[8] = {};
  // The keywords hold for the next input call only, so this must come right before acedGetKword.
  // Only an explicit Yes replaces the file; Enter, No and a cancel all keep it.
  acedInitGet(0, L"Yes No");
  const std::wstring prompt = name + L" already exists. Replace it? [Yes/No] <N>: ";
  return acedGetKword(prompt.c_str(), answer) == RTNORM && std::wstring(answer) == L"Yes";
}

std::wstring Counted(std::size_t count, const wchar_t* one, const wchar_t* many) {
  return std::to_wstring(count) + L" " + (count == 1 ? one : many);
}

// The entities the last selection chose (none when there was none in this drawing).
std::unordered_set<AcDbObjectId> PreviousSelection() {
  std::unordered_set<AcDbObjectId> ids;
  ads_name set = {};
  // "P" asks for the previous selection set without prompting the user.
  if (acedSSGet(L"P", nullptr, nullptr, nullptr, set) != RTNORM) return ids;
  long length = 0;
  acedSSLength(set, &length);
  for (long i = 0; i < length; ++i) {
    ads_name entity = {};
    AcDbObjectId id;
    if (acedSSName(set, i, entity) == RTNORM && acdbGetObjectId(id, entity) == Acad::eOk)
      ids.insert(id);
  }
  acedSSFree(set);
  return ids;
}

// Enter for the whole drawing, two corners for a window, Highlight first to mark the
// previous selection. False when cancelled.
bool AskFrame(SvgOptions& options) {
  for (;;) {
    ads_point first = {};
    // Set again on each pass, because the keyword is forgotten after one input call. Highlight
    // only fills options.marked and returns to this prompt; giving it again replaces the marks.
    acedInitGet(0, L"Highlight");
    const int rc =
        acedGetPoint(nullptr, L"Specify first corner or [Highlight] <whole drawing>: ", first);
    // options.window stays unset, which the painter takes as the whole drawing.
    if (rc == RTNONE) return true;
    if (rc == RTKWORD) {
      options.marked = PreviousSelection();
      PrintLine(options.marked.empty()
                    ? L"The last command selected nothing here; nothing will be marked."
                    : Counted(options.marked.size(), L"selected object", L"selected objects") +
                          L" will be marked.");
      continue;
    }
    if (rc != RTNORM) return false;
    ads_point second = {};
    if (acedGetPoint(first, L"Specify opposite corner: ", second) != RTNORM) return false;
    // Adding points makes the order of the corners irrelevant: (10,0) and (0,5) give the box from
    // (0,0) to (10,5).
    AcDbExtents window;
    window.addPoint(AcGePoint3d(first[X], first[Y], 0));
    window.addPoint(AcGePoint3d(second[X], second[Y], 0));
    options.window = window;
    return true;
  }
}

// Writes the file whole beside the target, then puts it in place, so that a failed
// write leaves any old file as it was.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error) {
  // In the same directory as the target, so that rename stays within one file system and can
  // replace the old file in one step.
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // The flush brings out errors of buffered writes before this test, and the stream is tested
    // again after close. Only then may the part file take the target's name.
    if (out) {
      out.close();
      if (out && std::rename(part.c_str(), path.c_str()) == 0) return true;
    }
  }
  error = "cannot be written";
  std::remove(part.c_str());
  return false;
}

}  // namespace

void RunSvgOut() {
  cad::docs::Document* document = cad::docs::Manager()->Current();
  if (document == nullptr || document->database() == nullptr) return;
  std::wstring name;
  if (!AskFileName(DefaultName(*document), name)) return;
  // File calls get the UTF-8 form, messages the wide one.
  const std::string path = cad::win::EncodeUtf8(name);
  if (Exists(path) && !ConfirmReplace(name)) {
    PrintLine(L"No picture was written.");
    return;
  }
  SvgOptions options;
  if (!AskFrame(options)) return;
  SvgCounts counts;
  const std::string svg = DrawSvgPicture(*document->database(), options, counts);
  std::string error;
  if (!WriteWhole(path, svg, error)) {
    ReportError(name + L" " + std::wstring(error.begin(), error.end()) +
                L"; no picture was written.");
    return;
  }
  std::wstring summary = L"Wrote " + name + L": " + Counted(counts.lines, L"line", L"lines") +
                         L", " + Counted(counts.texts, L"text", L"texts") + L", " +
                         Counted(counts.polylines, L"polyline", L"polylines") + L", " +
                         Counted(counts.references, L"block reference", L"block references");
  // Types the picture cannot show are mentioned only when there were some.
  if (counts.others > 0)
    summary += L"; " + Counted(counts.others, L"entity", L"entities") + L" of other types left out";
  PrintLine(summary + L".");
}

}  // namespace cad::commands
