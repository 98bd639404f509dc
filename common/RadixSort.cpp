#include "common/RadixSort.h"

#include <algorithm>
#include <array>

void RadixSort(std::vector<CSortKey>& keys) {
  constexpr int kDigitBits = 11;
  constexpr int kPasses = (64 + kDigitBits - 1) / kDigitBits;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  if (keys.size() < 2) return;
  // Keys already in order (texts visited in the order they were drawn, most often) need
  // neither the counts nor the copy.
  if (std::is_sorted(keys.begin(), keys.end(),
                     [](const CSortKey& a, const CSortKey& b) { return a.m_key < b.m_key; })) {
    return;
  }
  // Every pass's digits are counted in one read of the keys.
  std::vector<std::array<std::size_t, kBuckets>> counts(kPasses);
  for (auto& count : counts) count.fill(0);
  for (const CSortKey& k : keys) {
    for (int pass = 0; pass < kPasses; ++pass)
      ++counts[pass][(k.m_key >> (pass * kDigitBits)) & (kBuckets - 1)];
  }
  // Least significant digit first, stable at every pass; a pass in which every key has
  // the same digit (the high bits of coordinates or addresses often agree) is skipped.
  std::vector<CSortKey> other(keys.size());
  for (int pass = 0; pass < kPasses; ++pass) {
    auto& count = counts[pass];
    const std::uint64_t digit = (keys.front().m_key >> (pass * kDigitBits)) & (kBuckets - 1);
    if (count[digit] == keys.size()) continue;
    std::size_t next = 0;
    for (std::size_t& c : count) {
      const std::size_t here = c;
      c = next;
      next += here;
    }
    for (const CSortKey& k : keys)
      other[count[(k.m_key >> (pass * kDigitBits)) & (kBuckets - 1)]++] = k;
    keys.swap(other);
  }
}
