// Sorting of keyed places by a 64-bit key in linear time, for sequences too long for a
// comparison sort to be cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A key and the place in its own sequence of what it stands for.
struct CSortKey {
  std::uint64_t m_key;
  std::size_t m_place;
};

// Orders `keys` by ascending m_key; keys that are equal keep their order. Takes time
// linear in the number of keys and a copy of them in memory.
void RadixSort(std::vector<CSortKey>& keys);
