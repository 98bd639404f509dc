#include "expr/StringTable.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "expr/Expression.h"

namespace {

TEST(StringTableTest, InternGivesTheFirstEqualEntryElseAppends) {
  CStringTable table;
  struct Case {
    std::string text;
    std::uint32_t index;
  } cases[] = {
      {"x", 0}, {"X", 1}, {"x", 0}, {"", 2}, {"x ", 3}, {"", 2}, {std::string("a\0b", 3), 4},
      {"a", 5}, {"X", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(table.Intern(c.text), c.index);
  }
  EXPECT_EQ(table.Size(), 6u);
}

std::string NthText(std::uint32_t i) {
  // Every 997th text is long, so that texts of every size sit side by side.
  if (i % 997 == 0) {
    return std::string(20000 + i % 50000, static_cast<char>('a' + i % 26)) + std::to_string(i);
  }
  return "L=" + std::to_string(i);
}

// Enough texts to grow the hash index many times: every text stays intact at its index.
TEST(StringTableTest, TextsAndIndicesSurviveGrowth) {
  CStringTable table;
  constexpr std::uint32_t kCount = 50000;
  for (std::uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(table.Intern(NthText(i)), i);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(table.Text(i), NthText(i)) << i;
    if (i % 7 == 0) {
      ASSERT_EQ(table.Intern(NthText(i)), i);
    }
  }
  EXPECT_EQ(table.Size(), kCount);
}

// Texts of every length up to 24 that differ from one another in a single byte (0x00
// and bytes above 0x7F included), interned again in another order and through views
// into longer buffers: the index is always that of the first equal text.
TEST(StringTableTest, TextsDifferingInOneByteKeepTheirOwnEntries) {
  std::vector<std::string> texts;
  for (std::size_t length = 0; length <= 24; ++length) {
    const std::string base(length, 'x');
    texts.push_back(base);
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : {'y', '\0', '\xA1'}) {
        std::string text = base;
        text[at] = byte;
        texts.push_back(text);
      }
    }
  }
  CStringTable table;
  std::map<std::string, std::uint32_t> first;
  for (const std::string& text : texts) {
    const std::uint32_t index = table.Intern(text);
    const auto [it, added] = first.emplace(text, index);
    ASSERT_TRUE(added) << "length " << text.size();
    ASSERT_EQ(index, first.size() - 1);
  }
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    SCOPED_TRACE("length " + std::to_string(it->size()));
    const std::string padded = "<" + *it + ">";
    EXPECT_EQ(table.Intern(std::string_view(padded).substr(1, it->size())), first.at(*it));
    EXPECT_EQ(table.Text(first.at(*it)), *it);
  }
  EXPECT_EQ(table.Size(), texts.size());
}

// Holds interleaved with interning, texts repeating among both: every answer the table
// gives is that of a table where each hold had interned its text at once, as the linear
// search from index 0 does.
TEST(StringTableTest, HeldTextsAnswerAsIfInternedWhenHeld) {
  enum Op { kHold, kIntern, kIndexOfHeld, kSize, kHoldsNext };
  std::mt19937 random(7);
  CStringTable table;
  std::vector<std::string> model;                              // the entries, in order
  std::vector<std::pair<std::uint32_t, std::uint32_t>> holds;  // number, index in the model
  const auto modelIntern = [&](const std::string& text) {
    const auto it = std::find(model.begin(), model.end(), text);
    if (it != model.end()) return static_cast<std::uint32_t>(it - model.begin());
    model.push_back(text);
    return static_cast<std::uint32_t>(model.size() - 1);
  };
  for (int step = 0; step < 20000; ++step) {
    // Texts that repeat, so that holds meet earlier holds and entries both ways; long
    // ones on either side of what a hold keeps; and enough distinct bytes to fill chunks.
    const auto pick = [&random]() -> std::string {
      const unsigned kind = random() % 1000;
      if (kind < 100) return "";
      if (kind < 103) return std::string(CStringTable::kLongestHeld + kind - 101, 'w');
      if (kind < 300) return std::string(500, 'm') + std::to_string(random() % 2000);
      return "t" + std::to_string(random() % 300);
    };
    const std::string text = pick();
    const auto op = random() % 16 < 10 ? kHold : static_cast<Op>(random() % 4 + 1);
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
    switch (op) {
      case kHold: {
        const std::uint32_t hold = table.Hold(text);
        holds.emplace_back(hold, modelIntern(text));
        ASSERT_EQ(table.HeldText(hold), text);
        break;
      }
      case kIntern:
        ASSERT_EQ(table.Intern(text), modelIntern(text));
        break;
      case kIndexOfHeld:
        if (!holds.empty()) {
          const auto [hold, index] = holds[random() % holds.size()];
          ASSERT_EQ(table.IndexOfHeld(hold), index);
          ASSERT_EQ(table.HeldText(hold), model[index]);
        }
        break;
      case kSize:
        ASSERT_EQ(table.Size(), model.size());
        break;
      case kHoldsNext:
        ASSERT_FALSE(table.Holds(static_cast<std::uint32_t>(model.size())));
        if (!model.empty()) {
          ASSERT_TRUE(table.Holds(static_cast<std::uint32_t>(model.size() - 1)));
        }
        break;
    }
  }
  EXPECT_EQ(table.Size(), model.size());
  for (std::uint32_t i = 0; i < model.size(); ++i) ASSERT_EQ(table.Text(i), model[i]) << i;
}

TEST(StringTableTest, CurrentTableFollowsEngineLifetimes) {
  EXPECT_EQ(CurrentStringTable(), nullptr);
  auto palette = std::make_unique<Expression>();
  CStringTable* first = CurrentStringTable();
  ASSERT_NE(first, nullptr);
  first->Intern("palette");
  {
    Expression nested;
    EXPECT_NE(CurrentStringTable(), first);
    EXPECT_EQ(CurrentStringTable()->Intern("palette"), 0u);
    {
      Expression deeper;
      EXPECT_EQ(CurrentStringTable()->Size(), 0u);
    }
    EXPECT_EQ(CurrentStringTable()->Text(0), "palette");
    EXPECT_NE(CurrentStringTable(), first);
  }
  EXPECT_EQ(CurrentStringTable(), first);
  palette->SetExpression("=\"ab\"&\"c\"");
  EXPECT_EQ(ToText(palette->Evaluate()), "abc");
  palette.reset();
  EXPECT_EQ(CurrentStringTable(), nullptr);
}

// Destroyed out of order, the older engine must not take the newer one's place away.
TEST(StringTableTest, DestroyingAnOlderEngineKeepsTheNewerCurrent) {
  auto older = std::make_unique<Expression>();
  auto newer = std::make_unique<Expression>();
  CStringTable* current = CurrentStringTable();
  older.reset();
  EXPECT_EQ(CurrentStringTable(), current);
  newer->SetExpression("=\"a\"&1");
  EXPECT_EQ(ToText(newer->Evaluate()), "a1");
  newer.reset();
  EXPECT_EQ(CurrentStringTable(), nullptr);
}

}  // namespace
