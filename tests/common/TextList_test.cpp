// The compact list of texts: texts of every length in their slots or the shared store,
// set again over one another, and members that hold none.
#include "common/TextList.h"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Lengths around a slot's (15) and a long one, with bytes a slot's marks could be taken for.
const std::string kTexts[] = {
    "",
    "1",
    "1030.52",
    "123456789012345",
    "1234567890123456",
    "\xFE\xFF\0x"s,
    std::string(15, '\xFF'),
    std::string(300, 'w'),
    "a\0b"s,
};

TEST(TextListTest, EveryTextReadsBackAsAddedAndAsSetOverAnother) {
  CTextList list;
  for (const std::string& text : kTexts) list.Add(text);
  ASSERT_EQ(list.Size(), std::size(kTexts));
  for (std::size_t k = 0; k < std::size(kTexts); ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(list.Has(k));
    EXPECT_EQ(list.At(k), kTexts[k]);
  }
  // Each member set to every text in turn, long over short and short over long; the
  // others keep theirs.
  const std::size_t n = std::size(kTexts);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t t = 0; t < n; ++t) {
      SCOPED_TRACE("member " + std::to_string(k) + " set to text " + std::to_string(t));
      list.Set(k, kTexts[t]);
      EXPECT_EQ(list.At(k), kTexts[t]);
      for (std::size_t other = 0; other < n; ++other) {
        if (other == k) continue;
        // The members before k went through every text already, ending with the last.
        EXPECT_EQ(list.At(other), kTexts[k < other ? other : n - 1]) << other;
      }
    }
  }
}

TEST(TextListTest, MembersHoldNoTextUntilSetAndAfterSetNone) {
  CTextList list;
  list.Add("kept");
  list.Reset(3);
  ASSERT_EQ(list.Size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_FALSE(list.Has(k)) << k;
    EXPECT_EQ(list.At(k), "") << k;
  }
  list.Set(1, "");
  list.Set(2, std::string(40, 'x'));
  EXPECT_TRUE(list.Has(1));
  EXPECT_EQ(list.At(1), "");
  EXPECT_EQ(list.At(2), std::string(40, 'x'));
  list.SetNone(2);
  EXPECT_FALSE(list.Has(2));
  EXPECT_EQ(list.At(2), "");
  EXPECT_FALSE(list.Has(0));
}

}  // namespace
