// TABLEOUT and TABLEIN of a schedule of n rows and 7 columns in the real host: the
// commands run from the command stack with their prompts answered (All, then the file
// name), as a script would run them. The texts are made in one shuffled order, so that
// neither the selection order nor the drawing order is the table's. TABLEIN reads two
// files in turn, each of which differs from the drawing in every cell, so that every run
// changes all 7n texts.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cad/commands/CommandLine.h"
#include "cad/docs/DocumentManager.h"
#include "cad/dxf/CsvWriter.h"
#include "cad/editor/Console.h"
#include "cad/program/HostCommandTable.h"
#include "cad/sdk/AcDb.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 7;
constexpr double kRowPitch = 8.0;
const double kColumnX[kColumns] = {0, 20, 40, 70, 90, 115, 140};

cad::docs::DocumentManager& Documents() {
  static cad::docs::DocumentManager documents;
  return documents;
}

// What cell (row, column) holds; turn 1 and 2 give other values in every cell.
std::wstring CellValue(long row, int column, int turn) {
  const std::wstring k = std::to_wstring(row + turn * 7);
  switch (column) {
    case 0:
      return k;
    case 1:
      return L"%%C" + std::to_wstring(8 + (row + turn) % 20);
    case 2:
      return std::to_wstring(1000 + (row * 37 + turn) % 9000);
    case 3:
      return std::to_wstring(2 + (row + turn) % 90);
    case 4:
      return std::to_wstring((row + turn) % 997) + L".25";
    case 5:
      return std::to_wstring((row * 3 + turn) % 500) + L".5";
    default:
      return (turn == 1 ? L"\u94A2\u7B4B" : L"\u5408\u8BA1") + k;
  }
}

// A new current drawing with the schedule, its cells as turn 0 has them.
void MakeDrawing(long rows) {
  cad::program::RegisterHostCommands();
  AcDbDatabase* db = Documents().NewDrawing().database();
  while (Documents().Count() > 1) Documents().CloseDrawing(Documents().At(0));
  std::vector<long> order(static_cast<std::size_t>(rows * kColumns));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(12345));
  AcDbBlockTableRecord* space = nullptr;
  acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite);
  for (long k : order) {
    const long row = k / kColumns;
    const int column = static_cast<int>(k % kColumns);
    const std::wstring value = CellValue(row, column, 0);
    auto* text =
        new AcDbText(AcGePoint3d(kColumnX[column], -kRowPitch * static_cast<double>(row), 0),
                     value.c_str(), AcDbObjectId::kNull, 3.5);
    if (space->appendAcDbEntity(text) == Acad::eOk) {
      text->close();
    } else {
      delete text;
    }
  }
  space->close();
}

std::ostringstream& Transcript() {
  static std::ostringstream sink;
  return sink;
}

void Feed(const std::string& input) {
  Transcript().str("");
  cad::editor::TheConsole().SetOutput(Transcript(), Transcript());
  cad::editor::TheConsole().SetSource(cad::editor::MakeStringSource(input, "bench"));
}

// The benchmark's own folder for its files, removed at exit.
const fs::path& Folder() {
  struct Scratch {
    fs::path path =
        fs::temp_directory_path() / ("tallymere-table-bench-" + std::to_string(getpid()));
    Scratch() { fs::create_directories(path); }
    ~Scratch() { fs::remove_all(path); }
  };
  static const Scratch scratch;
  return scratch.path;
}

void RemoveOutput(const fs::path& file) {
  fs::remove(file);
  fs::remove(fs::path(file).replace_extension(".bak"));
}

void TableOut(benchmark::State& state, const char* extension) {
  const long rows = state.range(0);
  MakeDrawing(rows);
  const fs::path file = Folder() / (std::string("out") + extension);
  const std::string expected = "Wrote " + std::to_string(rows) + " rows \xC3\x97 7 columns";
  for (auto _ : state) {
    state.PauseTiming();
    RemoveOutput(file);
    Feed("ALL\n\n" + file.string() + "\n");
    state.ResumeTiming();
    cad::commands::RunCommand(L"TABLEOUT", false);
    state.PauseTiming();
    if (Transcript().str().find(expected) == std::string::npos)
      state.SkipWithError("TABLEOUT did not write the table");
    state.ResumeTiming();
  }
  RemoveOutput(file);
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
  state.SetComplexityN(rows * kColumns);
}

void BM_TableOutCsv(benchmark::State& state) { TableOut(state, ".csv"); }
void BM_TableOutXlsx(benchmark::State& state) { TableOut(state, ".xlsx"); }

void BM_TableIn(benchmark::State& state) {
  const long rows = state.range(0);
  MakeDrawing(rows);
  fs::path files[2];
  for (int turn = 1; turn <= 2; ++turn) {
    cad::dxf::TableCells cells(static_cast<std::size_t>(rows), std::vector<std::wstring>(kColumns));
    for (long r = 0; r < rows; ++r) {
      for (int c = 0; c < kColumns; ++c)
        cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = CellValue(r, c, turn);
    }
    files[turn - 1] = Folder() / ("in" + std::to_string(turn) + ".csv");
    std::ofstream(files[turn - 1], std::ios::binary) << cad::dxf::FormatCsv(cells);
  }
  const std::string expected = "Changed " + std::to_string(rows * kColumns) + " texts.";
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Feed("ALL\n\n" + files[turn].string() + "\n");
    state.ResumeTiming();
    cad::commands::RunCommand(L"TABLEIN", false);
    state.PauseTiming();
    if (Transcript().str().find(expected) == std::string::npos)
      state.SkipWithError("TABLEIN did not change every text");
    turn = 1 - turn;
    state.ResumeTiming();
  }
  for (const fs::path& file : files) fs::remove(file);
  state.SetItemsProcessed(state.iterations() * rows * kColumns);
  state.SetComplexityN(rows * kColumns);
}

}  // namespace

BENCHMARK(BM_TableOutCsv)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_TableOutXlsx)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_TableIn)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
