#include "cad/db/TableLayout.h"

#include <algorithm>
#include <numeric>

namespace cad {
namespace {

// Numbers each place's band along one axis: places sorted by key ascending (ties in the
// order given), a new band starting where a key lies more than tolerance past the first
// key of the current band. Returns the band count; order receives the sorted indices.
template <typename Key>
std::size_t Bands(std::size_t count, Key key, double tolerance, std::vector<std::size_t>& band,
                  std::vector<std::size_t>& order) {
  std::vector<std::pair<double, std::size_t>> keyed(count);
  for (std::size_t i = 0; i < count; ++i) keyed[i] = {key(i), i};
  std::sort(keyed.begin(), keyed.end());
  band.assign(count, 0);
  order.resize(count);
  std::size_t bands = 0;
  double start = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    const auto [value, i] = keyed[k];
    if (bands == 0 || value - start > tolerance) {
      ++bands;
      start = value;
    }
    band[i] = bands - 1;
    order[k] = i;
  }
  return bands;
}

double MedianHeight(std::span<const TablePlace> places) {
  std::vector<double> heights(places.size());
  std::transform(places.begin(), places.end(), heights.begin(),
                 [](const TablePlace& p) { return p.height; });
  auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
  std::nth_element(heights.begin(), middle, heights.end());
  return *middle;
}

}  // namespace

AcGePoint3d TextReferencePoint(const AcDbText& text) {
  return text.horizontalMode() == AcDb::kTextLeft ? text.position() : text.alignmentPoint();
}

TableLayout::TableLayout(std::span<const TablePlace> places) {
  if (places.empty()) return;
  const double tolerance = 0.5 * MedianHeight(places);
  std::vector<std::size_t> row;
  std::vector<std::size_t> column;
  std::vector<std::size_t> byY;
  std::vector<std::size_t> byX;
  // Rows run from the top: a larger y comes first.
  m_rows = Bands(
      places.size(), [&](std::size_t i) { return -places[i].y; }, tolerance, row, byY);
  m_columns = Bands(
      places.size(), [&](std::size_t i) { return places[i].x; }, tolerance, column, byX);
  if (m_rows > kMaxCells / m_columns) {
    m_tooLarge = true;
    return;
  }
  std::vector<std::size_t> cellOf(places.size());
  m_starts.assign(m_rows * m_columns + 1, 0);
  for (std::size_t i = 0; i < places.size(); ++i) {
    cellOf[i] = row[i] * m_columns + column[i];
    ++m_starts[cellOf[i] + 1];
  }
  for (std::size_t k = 1; k < m_starts.size(); ++k) {
    if (m_starts[k] > 1) ++m_crowded;
    m_starts[k] += m_starts[k - 1];
  }
  // Placed in order of x, so that each cell's texts come left to right.
  std::vector<std::size_t> next(m_starts.begin(), m_starts.end() - 1);
  m_texts.resize(places.size());
  for (std::size_t i : byX) m_texts[next[cellOf[i]]++] = i;
}

}  // namespace cad
