/*
 * Answers colour lookups from a 256-entry table that is computed once, on the first call, and only
 * read afterwards. Ten entries are listed by hand, the hue wheel is calculated from the digits of
 * the index, and the greys close the table.
 */
#include "cad/gui/Aci.h"

#include <array>

namespace cad::gui {
namespace {

// The palette's regular part, 10 to 249: 24 hues 15 degrees apart, each in five
// brightness steps, full and half saturation alternating; then six greys.
std::array<QColor, 256> BuildTable() {
  std::array<QColor, 256> table;
  table.fill(QColor(255, 255, 255));
  const QColor first[] = {QColor(255, 255, 255), QColor(255, 0, 0),     QColor(255, 255, 0),
                          QColor(0, 255, 0),     QColor(0, 255, 255),   QColor(0, 0, 255),
                          QColor(255, 0, 255),   QColor(255, 255, 255), QColor(128, 128, 128),
                          QColor(192, 192, 192)};
  for (int i = 0; i < 10; ++i) table[static_cast<std::size_t>(i)] = first[i];
  constexpr double kValue[] = {1.0, 0.65, 0.5, 0.3, 0.15};
  for (int i = 10; i < 250; ++i) {
    // The tens give the hue, the last digit the brightness step and, when odd, the half
    // saturation. Index 34 is hue (3 - 1) * 15 = 30, step 2 (value 0.5), full saturation.
    const int hue = (i / 10 - 1) * 15;
    const int step = (i % 10) / 2;
    const bool pale = (i % 2) == 1;
    table[static_cast<std::size_t>(i)] =
        QColor::fromHsvF(hue / 360.0, pale ? 0.5 : 1.0, kValue[step]);
  }
  const int greys[] = {51, 91, 132, 173, 214, 255};
  for (int i = 0; i < 6; ++i)
    table[static_cast<std::size_t>(250 + i)] = QColor(greys[i], greys[i], greys[i]);
  return table;
}

}  // namespace

QColor AciColor(int index) {
  static const std::array<QColor, 256> table = BuildTable();
  // Also keeps negative and too large indexes away from the array access below.
  if (index < 1 || index > 255) return table[7];
  return table[static_cast<std::size_t>(index)];
}

}  // namespace cad::gui
