/*
 * Composes the one-line summary of a drawing: title, release, code page, entity count and current
 * space, plus a hint when a module is loaded. Banner reads these from the document's database,
 * which must exist, and EntityCount opens the current space for reading and closes it again.
 */
#include "cad/program/Banner.h"

#include <string_view>

#include "cad/dxf/DrawingFile.h"
#include "cad/sdk/AcDbSymbolTable.h"

namespace cad::program {
namespace {

struct Release {
  std::string_view acadver;
  const wchar_t* name;
};
constexpr Release kReleases[] = {
    {"AC1009", L"R12"},   {"AC1012", L"R13"},   {"AC1014", L"R14"},
    {"AC1015", L"R2000"}, {"AC1018", L"R2004"}, {"AC1021", L"R2007"},
    {"AC1024", L"R2010"}, {"AC1027", L"R2013"}, {"AC1032", L"R2018"},
};

// Widens byte by byte, which is right only for ASCII text.
std::wstring Ascii(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// The entities of the space the drawing shows, erased ones not counted.
std::size_t EntityCount(AcDbDatabase& database) {
  AcDbBlockTableRecord* space = nullptr;
  // A space that cannot be opened counts as empty, so the banner is still written.
  if (acdbOpenObject(space, database.currentSpaceId(), AcDb::kForRead) != Acad::eOk) return 0;
  std::size_t count = 0;
  // The flags start at the beginning and skip erased entities.
  AcDbBlockTableRecordIterator it(space, true, true);
  for (; !it.done(); it.step()) ++count;
  space->close();
  return count;
}

}  // namespace

std::wstring ReleaseName(const std::string& acadver) {
  for (const Release& release : kReleases) {
    if (release.acadver == acadver) return release.name;
  }
  // A version outside the table stands for itself, so the banner then shows the code twice; AC1015
  // gives "R2000 AC1015".
  return Ascii(acadver);
}

std::wstring Banner(const cad::docs::Document& drawing, bool moduleLoaded) {
  AcDbDatabase& database = *drawing.database();
  const std::string version = cad::dxf::DrawingVersion(database);
  const std::size_t entities = EntityCount(database);
  std::wstring line =
      L"tallymere: " + std::wstring(drawing.docTitle()) + L" (" + ReleaseName(version) + L" " +
      Ascii(version) + L", code page " + Ascii(cad::dxf::DrawingCodePageName(database)) + L", " +
      std::to_wstring(entities) + (entities == 1 ? L" entity in " : L" entities in ") +
      (database.tilemode() ? L"model space)." : L"paper space).");
  if (moduleLoaded) line += L" Type qix_tm to open the calculator, HELP for commands.";
  return line;
}

}  // namespace cad::program
