// The table layout's limit: texts scattered so that rows × columns would pass the most
// cells a layout holds give a layout without cells instead of a huge one.
#include <gtest/gtest.h>

#include <vector>

#include "cad/db/TableLayout.h"

namespace {

TEST(TableLayout, ScatteredTextsMakeNoCells) {
  const struct {
    std::size_t texts;  // on a diagonal, one row and one column each
    bool tooLarge;
  } cases[] = {{4096, false}, {4097, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts);
    std::vector<cad::TablePlace> places;
    for (std::size_t i = 0; i < c.texts; ++i) places.push_back({10.0 * i, -10.0 * i, 2.5});
    const cad::TableLayout layout(places);
    EXPECT_EQ(layout.Rows(), c.texts);
    EXPECT_EQ(layout.Columns(), c.texts);
    EXPECT_EQ(layout.IsTooLarge(), c.tooLarge);
    if (!c.tooLarge) {
      EXPECT_EQ(layout.Cell(c.texts - 1, c.texts - 1).size(), 1u);
      EXPECT_TRUE(layout.Cell(0, 1).empty());
    }
  }
}

}  // namespace
