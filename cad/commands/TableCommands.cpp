/*
 * Turns selected single-line texts into a grid of rows and columns, then either writes that grid
 * to a CSV or workbook file or compares it with a CSV file and changes the texts that differ. Both
 * commands begin with SelectTable, which fills a SelectedTable whose ids, strings and layout
 * places share one index, so a cell of the layout leads straight to its texts. The file name is
 * asked for only once there is a table. On the way in, the shapes are compared and the changes
 * collected before the first text is opened for writing.
 */
#include "cad/commands/TableCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cad/commands/CommandLine.h"
#include "cad/commands/DrawingCommands.h"
#include "cad/commands/FileQuestions.h"
#include "cad/db/TableLayout.h"
#include "cad/dxf/CsvReader.h"
#include "cad/dxf/CsvWriter.h"
#include "cad/dxf/DrawingFile.h"
#include "cad/dxf/SafeSave.h"
#include "cad/dxf/XlsxWriter.h"
#include "cad/editor/Console.h"
#include "cad/sdk/AcDb.h"
#include "cad/sdk/Ads.h"
#include "cad/win/Utf8.h"

namespace cad::commands {
namespace {

// The texts of a selection and the table they form; strings[i] is the string of ids[i]
// and of place i of the layout.
struct SelectedTable {
  std::vector<AcDbObjectId> ids;
  std::vector<std::wstring> strings;
  // Starts from an empty list of places; SelectTable puts the real layout here once the texts have
  // been read.
  cad::TableLayout layout{{}};

  // The texts of a cell joined by a space, left to right.
  std::wstring CellText(std::size_t row, std::size_t column) const {
    // A cell holding texts 4 and 7, with strings "DN" and "50", gives "DN 50"; a cell without
    // texts gives an empty string.
    const std::span<const std::size_t> texts = layout.Cell(row, column);
    std::wstring joined;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (k > 0) joined += L' ';
      joined += strings[texts[k]];
    }
    return joined;
  }
};

// The phrases bring their own leading space: a count of 1 with " text." gives "1 text.", while 0
// takes the plural, "0 texts.".
std::wstring Counted(std::size_t count, const wchar_t* one, const wchar_t* many) {
  return std::to_wstring(count) + (count == 1 ? one : many);
}

// "R×C", as the messages show a table's shape.
std::wstring Shape(std::size_t rows, std::size_t columns) {
  return std::to_wstring(rows) + L"\u00D7" + std::to_wstring(columns);
}

// Only the path's characters are lowered, so the extension must be given in lower case: "Plan.CSV"
// then ends in ".csv". A path shorter than the extension is refused first, since the subtraction
// in the loop would wrap around.
bool EndsWith(const std::wstring& path, const std::wstring& extension) {
  if (path.size() < extension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (static_cast<wchar_t>(std::towlower(path[path.size() - extension.size() + i])) !=
        extension[i])
      return false;
  }
  return true;
}

// A path that stat cannot reach, such as a file yet to be made, counts as no folder.
bool IsFolder(const std::wstring& path) {
  struct stat info;
  return stat(cad::win::EncodeUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether a layer is locked, each layer opened once.
class LockedLayers {
 public:
  bool IsLocked(AcDbObjectId layerId) {
    for (const auto& [id, locked] : m_known) {
      if (id == layerId) return locked;
    }
    // A layer that cannot be opened is remembered as unlocked, so its texts take part.
    bool locked = false;
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, layerId, AcDb::kForRead) == Acad::eOk) {
      locked = layer->isLocked();
      layer->close();
    }
    m_known.emplace_back(layerId, locked);
    return locked;
  }

 private:
  std::vector<std::pair<AcDbObjectId, bool>> m_known;
};

// The texts selected at "Select objects:", in selection order.
std::vector<AcDbObjectId> SelectTexts() {
  // The filter lets only TEXT entities into the selection; the list belongs to this function and
  // is released once the selection is done.
  resbuf* filter = acutBuildList(RTDXF0, L"TEXT", RTNONE);
  std::vector<AcDbObjectId> ids = SelectObjects(filter);
  acutRelRb(filter);
  return ids;
}

// Selects texts and lays them out; false (with the reason said) when there is no table.
bool SelectTable(SelectedTable& table) {
  // Checked before anything is selected. RunTableIn also relies on it when it dereferences the
  // working database.
  if (acdbHostApplicationServices()->workingDatabase() == nullptr) {
    ReportError(L"No drawing is open.");
    return false;
  }
  std::vector<cad::TablePlace> places;
  LockedLayers layers;
  std::size_t locked = 0;
  for (const AcDbObjectId id : SelectTexts()) {
    AcDbText* text = nullptr;
    if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk) continue;
    if (layers.IsLocked(text->layerId())) {
      // A locked text enters none of the three lists. They must grow together, or every later
      // index would point at the wrong text.
      ++locked;
    } else {
      const AcGePoint3d point = cad::TextReferencePoint(*text);
      places.push_back({point.x, point.y, text->height()});
      table.ids.push_back(id);
      table.strings.push_back(text->textStringValue());
    }
    // Locked texts come through here too, so each text opened in the loop is closed again.
    text->close();
  }
  if (locked > 0)
    PrintLine(Counted(locked, L" text was on a locked layer.", L" texts were on a locked layer."));
  // A selection with nothing but locked texts gets both messages, the count above and this one.
  if (places.empty()) {
    PrintLine(L"No texts to make a table of.");
    return false;
  }
  table.layout = cad::TableLayout(places);
  // Checked before either command goes on, as both visit rows times columns cells and RunTableOut
  // makes a string for each.
  if (table.layout.IsTooLarge()) {
    PrintLine(L"The texts stand in " + std::to_wstring(table.layout.Rows()) + L" rows and " +
              std::to_wstring(table.layout.Columns()) +
              L" columns, more cells than a table holds (" +
              std::to_wstring(cad::TableLayout::kMaxCells) + L").");
    return false;
  }
  return true;
}

// Asks for a file name until it ends in one of the extensions; false when cancelled.
bool AskPath(const std::wstring& prompt, std::initializer_list<const wchar_t*> extensions,
             const std::wstring& refusal, std::wstring& path) {
  for (;;) {
    // An empty name counts as cancelling.
    if (AskFileName(prompt, path) != RTNORM || path.empty()) return false;
    for (const wchar_t* extension : extensions) {
      if (EndsWith(path, extension)) return true;
    }
    // Reject decides whether the question is put again; when it returns false, the command ends as
    // if cancelled.
    if (!cad::editor::TheConsole().Reject(refusal)) return false;
  }
}

}  // namespace

void RunTableOut() {
  SelectedTable table;
  if (!SelectTable(table)) return;
  const cad::TableLayout& layout = table.layout;
  // Said before the file name is asked for, so the user can still cancel on learning of it.
  if (layout.CrowdedCells() > 0) {
    PrintLine(Counted(layout.CrowdedCells(), L" cell holds", L" cells hold") +
              L" more than one text; they are joined with a space.");
  }
  std::wstring path;
  if (!AskPath(L"Enter name of file to write (.csv or .xlsx): ", {L".csv", L".xlsx"},
               L"The file name must end in .csv or .xlsx.", path)) {
    return;
  }
  // Comes before MayReplace, so the user is not asked about replacing a folder.
  if (IsFolder(path)) {
    ReportError(path + L" is a folder; the table was not written.");
    return;
  }
  if (!MayReplace(path)) {
    PrintLine(L"The table was not written.");
    return;
  }
  // Each row gets the full number of columns; a place without a text stays an empty string, which
  // keeps later columns in line.
  cad::dxf::TableCells cells(layout.Rows(), std::vector<std::wstring>(layout.Columns()));
  for (std::size_t r = 0; r < layout.Rows(); ++r) {
    for (std::size_t c = 0; c < layout.Columns(); ++c) cells[r][c] = table.CellText(r, c);
  }
  std::string error;
  std::string bytes;
  // AskPath lets through only the two extensions, so what is not CSV here is a workbook. The
  // contents are formatted in memory first, and a failure there returns before the target file is
  // touched.
  if (EndsWith(path, L".csv")) {
    bytes = cad::dxf::FormatCsv(cells);
  } else if (std::optional<std::string> book = cad::dxf::FormatXlsx(cells, &error)) {
    bytes = std::move(*book);
  } else {
    ReportError(L"The table was not written: " + cad::win::DecodeUtf8OrBytes(error));
    return;
  }
  // Holds bytes by reference, so bytes must stay unchanged until SaveFileSafely returns.
  const auto produce = [&bytes](const cad::dxf::ByteSink& sink) { return sink(bytes); };
  if (!cad::dxf::SaveFileSafely(cad::win::EncodeUtf8(path), produce, &error)) {
    ReportError(L"The table was not written: " + cad::win::DecodeUtf8OrBytes(error));
    return;
  }
  PrintLine(L"Wrote " + std::to_wstring(layout.Rows()) + L" rows \u00D7 " +
            std::to_wstring(layout.Columns()) + L" columns to " + path + L".");
}

void RunTableIn() {
  SelectedTable table;
  if (!SelectTable(table)) return;
  const cad::TableLayout& layout = table.layout;
  std::wstring path;
  if (!AskPath(L"Enter name of CSV file to read: ", {L".csv"}, L"TABLEIN reads a .csv file.", path))
    return;
  const UINT codePage =
      cad::dxf::DrawingCodePage(*acdbHostApplicationServices()->workingDatabase());
  std::string error;
  const std::optional<cad::dxf::CsvTable> csv =
      cad::dxf::ReadCsvFile(cad::win::EncodeUtf8(path), codePage, &error);
  if (!csv) {
    ReportError(cad::win::DecodeUtf8OrBytes(error) + L" Nothing was changed.");
    return;
  }
  // Zero stands for a file read as UTF-8, which needs no notice.
  if (csv->codePage != 0) {
    PrintLine(path + L" is not UTF-8; it was read in the drawing's code page " +
              std::to_wstring(csv->codePage) + L".");
  }
  const std::size_t rows = csv->rows.size();
  // A file without rows has no front row to measure and counts as 0×0. The loops below index each
  // row up to this width, so they rely on rows of equal length.
  const std::size_t columns = rows == 0 ? 0 : csv->rows.front().size();
  // Rows and columns must both match: a 3×4 table refuses a 4×3 file, though both have 12 cells.
  if (rows != layout.Rows() || columns != layout.Columns()) {
    ReportError(L"The table has " + Shape(layout.Rows(), layout.Columns()) + L" cells; " + path +
                L" has " + Shape(rows, columns) + L".");
    return;
  }

  std::size_t homeless = 0;
  std::size_t crowded = 0;
  // The pointers lead into csv->rows, which is const and lives until the function returns.
  std::vector<std::pair<std::size_t, const std::wstring*>> changes;  // text index, new string
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      const std::wstring& value = csv->rows[r][c];
      const std::span<const std::size_t> texts = layout.Cell(r, c);
      if (texts.empty()) {
        // An empty value over an empty place loses nothing and is not counted.
        if (!value.empty()) ++homeless;
      } else if (texts.size() > 1) {
        // Compared in the joined form that RunTableOut writes, so "DN 50" in the file matches the
        // two texts "DN" and "50".
        if (value != table.CellText(r, c)) ++crowded;
      } else if (value != table.strings[texts.front()]) {
        changes.emplace_back(texts.front(), &value);
      }
    }
  }
  // In selection order, which for a large selection is near the order the texts lie in
  // memory, rather than the table's.
  std::sort(changes.begin(), changes.end());
  std::size_t changed = 0;
  for (const auto& [index, value] : changes) {
    AcDbText* text = nullptr;
    if (acdbOpenObject(text, table.ids[index], AcDb::kForWrite) != Acad::eOk) continue;
    // Only strings that the text accepted are counted, so the number reported can be lower than
    // the number of cells that differ.
    if (text->setTextString(value->c_str()) == Acad::eOk) ++changed;
    text->close();
  }
  if (homeless > 0)
    PrintLine(Counted(homeless, L" value has", L" values have") + L" no text to go into.");
  if (crowded > 0) {
    PrintLine(Counted(crowded, L" cell holds", L" cells hold") +
              L" more than one text and differs from the file; left as drawn.");
  }
  PrintLine(L"Changed " + Counted(changed, L" text.", L" texts."));
}

}  // namespace cad::commands
