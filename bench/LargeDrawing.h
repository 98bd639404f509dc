// The benchmarks' large drawing: a complete R2018 file of 2×10⁵ texts (Chinese and
// numbers, in a grid, layer REBAR_TEXT) and 10⁵ lines (layer REBAR_LINE), written once
// per process into the work folder; and the batch jobs' schedules.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

// A folder of this process's own under the temporary folder; the caller removes it.
const std::filesystem::path& WorkDir();
// The file, made on first use.
const std::filesystem::path& LargeDrawing();

// A schedule of `rows` rows of kScheduleColumns numeric texts (column c at x = c × pitch,
// row k at y = −k × pitch, text height 2.5), the same R2018 spelling; made once per size.
constexpr int kScheduleColumns = 7;
constexpr double kColumnPitch = 30.0;
constexpr double kRowPitch = 5.0;
// The columns `=a*b/1000` reads: a length in mm and a count (the count's texts receive
// the results in output mode auto).
constexpr int kColumnA = 2;
constexpr int kColumnB = 3;
const std::filesystem::path& Schedule(long rows);
std::string ScheduleText(long row, int column);

}  // namespace bench
