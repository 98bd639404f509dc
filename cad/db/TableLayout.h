// Single-line texts arranged as a table by where they stand, as a draftsman reads a
// schedule drawn with loose texts.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "cad/sdk/AcDbText.h"

namespace cad {

// The point a text is read at, as the calculator orders texts: its insertion point when
// it is justified left (on any vertical line), else its alignment point (for aligned and
// fit texts the baseline's end).
AcGePoint3d TextReferencePoint(const AcDbText& text);

// Where one text stands: its reference point's x and y and its height.
struct TablePlace {
  double x;
  double y;
  double height;
};

// The table the places form. With t half the median height: texts whose y lie within t
// of the top one of a row (so within t of each other) form that row, rows from top to
// bottom; columns likewise by x from left to right. Each cell holds the indices (into
// the places given) of its texts, left to right; a cell with none is empty.
class TableLayout {
 public:
  // The most cells a layout holds: texts scattered rather than tabulated would otherwise
  // make rows × columns cells.
  static constexpr std::size_t kMaxCells = std::size_t{1} << 24;

  // Time O(n log n) in the number of places, plus the cells. When rows × columns would
  // exceed kMaxCells, the layout keeps its row and column counts but no cells (IsTooLarge).
  explicit TableLayout(std::span<const TablePlace> places);

  std::size_t Rows() const { return m_rows; }
  std::size_t Columns() const { return m_columns; }
  bool IsTooLarge() const { return m_tooLarge; }
  std::span<const std::size_t> Cell(std::size_t row, std::size_t column) const {
    const std::size_t cell = row * m_columns + column;
    return std::span<const std::size_t>(m_texts).subspan(m_starts[cell],
                                                         m_starts[cell + 1] - m_starts[cell]);
  }
  // How many cells hold more than one text.
  std::size_t CrowdedCells() const { return m_crowded; }

 private:
  std::size_t m_rows = 0;
  std::size_t m_columns = 0;
  std::size_t m_crowded = 0;
  bool m_tooLarge = false;
  // The texts of cell k (row by row) are m_texts[m_starts[k]] up to m_texts[m_starts[k + 1]].
  std::vector<std::size_t> m_texts;
  std::vector<std::size_t> m_starts;
};

}  // namespace cad
