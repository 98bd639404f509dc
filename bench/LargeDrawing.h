// The benchmarks' large drawing: a complete R2018 file of 2×10⁵ texts (Chinese and
// numbers, in a grid, layer REBAR_TEXT) and 10⁵ lines (layer REBAR_LINE), written once
// per process into the work folder.
#pragma once

#include <filesystem>

namespace bench {

// A folder of this process's own under the temporary folder; the caller removes it.
const std::filesystem::path& WorkDir();
// The file, made on first use.
const std::filesystem::path& LargeDrawing();

}  // namespace bench
