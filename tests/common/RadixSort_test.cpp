// The radix sort of keyed places, against the standard library's stable sort.
#include "common/RadixSort.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// The keys with their places 0, 1, 2 ...
std::vector<CSortKey> Keyed(const std::vector<std::uint64_t>& keys) {
  std::vector<CSortKey> keyed;
  for (std::size_t i = 0; i < keys.size(); ++i) keyed.push_back({keys[i], i});
  return keyed;
}

// Keys and places in order, as text, so that a failure shows both.
std::string Shown(const std::vector<CSortKey>& keys) {
  std::string text;
  for (const CSortKey& k : keys)
    text += std::to_string(k.m_key) + "@" + std::to_string(k.m_place) + " ";
  return text;
}

std::vector<CSortKey> Expected(std::vector<CSortKey> keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const CSortKey& a, const CSortKey& b) { return a.m_key < b.m_key; });
  return keys;
}

TEST(RadixSortTest, OrdersByKeyAndKeepsTheOrderOfEqualKeys) {
  const struct {
    const char* name;
    std::vector<std::uint64_t> keys;
  } cases[] = {
      {"none", {}},
      {"one", {42}},
      {"in order", {1, 2, 3, 4}},
      {"reversed", {4, 3, 2, 1}},
      {"all equal", {7, 7, 7}},
      {"equal keys apart", {5, 1, 5, 0, 1, 5}},
      {"only the lowest digit differs", {kTop | 2, kTop | 1, kTop | 0}},
      {"only the highest bit differs", {kTop, 0, kTop, 0}},
      {"digit boundaries",
       {std::uint64_t{1} << 11, (std::uint64_t{1} << 11) - 1, std::uint64_t{1} << 22, 0,
        ~std::uint64_t{0}, (std::uint64_t{1} << 55) - 1, std::uint64_t{1} << 55}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CSortKey> keys = Keyed(c.keys);
    RadixSort(keys);
    EXPECT_EQ(Shown(keys), Shown(Expected(Keyed(c.keys))));
  }
}

// Many keys that share their high bits, as coordinates and heap addresses do, with
// repeats among them.
TEST(RadixSortTest, SameOrderAsTheStableSortOverManyKeys) {
  std::mt19937_64 random(20261225);
  for (const std::uint64_t spread :
       {std::uint64_t{1000}, std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
    SCOPED_TRACE("spread " + std::to_string(spread));
    std::vector<std::uint64_t> raw(5000);
    for (std::uint64_t& key : raw) key = 0x7ff0'0000'0000'0000 + random() % spread;
    std::vector<CSortKey> keys = Keyed(raw);
    RadixSort(keys);
    EXPECT_EQ(Shown(keys), Shown(Expected(Keyed(raw))));
  }
}

}  // namespace
