#include "drawing/Ordering.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/DocData.h"

namespace {

enum : int { kByX = 0, kByY = 1 };

// Whether the positions span further along X than along Y: the first and last members
// of the order by X, and those of the order by Y, are the extreme ones.
template <class Wrapper>
bool WiderThanTall(const std::vector<Wrapper>& seq) {
  double minX = seq.front().m_position.x;
  double maxX = minX;
  double minY = seq.front().m_position.y;
  double maxY = minY;
  for (const Wrapper& w : seq) {
    minX = std::min(minX, w.m_position.x);
    maxX = std::max(maxX, w.m_position.x);
    minY = std::min(minY, w.m_position.y);
    maxY = std::max(maxY, w.m_position.y);
  }
  return std::fabs(maxY - minY) < std::fabs(minX - maxX);
}

struct SortKey {
  std::uint64_t key;
  std::size_t place;
};

// An unsigned number that orders as the double does (-0 just below +0).
std::uint64_t OrderedBits(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

// Least significant digit first, stable at every pass, so that equal keys keep the
// selection's order; passes in which every key has the same digit are skipped.
void RadixSort(std::vector<SortKey>& keys) {
  constexpr int kDigitBits = 11;
  constexpr int kPasses = (64 + kDigitBits - 1) / kDigitBits;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  std::vector<std::array<std::size_t, kBuckets>> counts(kPasses);
  for (auto& count : counts) count.fill(0);
  for (const SortKey& k : keys) {
    for (int pass = 0; pass < kPasses; ++pass) ++counts[pass][(k.key >> (pass * kDigitBits)) & (kBuckets - 1)];
  }
  std::vector<SortKey> other(keys.size());
  for (int pass = 0; pass < kPasses; ++pass) {
    auto& count = counts[pass];
    const std::uint64_t digit = (keys.front().key >> (pass * kDigitBits)) & (kBuckets - 1);
    if (count[digit] == keys.size()) continue;
    std::size_t next = 0;
    for (std::size_t& c : count) {
      const std::size_t here = c;
      c = next;
      next += here;
    }
    for (const SortKey& k : keys) other[count[(k.key >> (pass * kDigitBits)) & (kBuckets - 1)]++] = k;
    keys.swap(other);
  }
}

// Sorts by ascending x, or by descending y. The keys are sorted with the members' places
// and each member is then moved once, which is far cheaper than moving texts at every step.
// A selection already in order, or in reverse order (texts drawn one after the other),
// costs one pass.
template <class Wrapper>
void SortBy(std::vector<Wrapper>& seq, bool byX) {
  std::vector<SortKey> keys;
  keys.reserve(seq.size());
  for (std::size_t i = 0; i < seq.size(); ++i) {
    keys.push_back({OrderedBits(byX ? seq[i].m_position.x : -seq[i].m_position.y), i});
  }
  const auto byKey = [](const SortKey& a, const SortKey& b) { return a.key < b.key; };
  if (std::is_sorted(keys.begin(), keys.end(), byKey)) return;
  if (std::is_sorted(keys.rbegin(), keys.rend(), [](const SortKey& a, const SortKey& b) { return a.key <= b.key; })) {
    std::reverse(seq.begin(), seq.end());
    return;
  }
  constexpr std::size_t kSmall = 256;
  if (keys.size() < kSmall) {
    std::stable_sort(keys.begin(), keys.end(), byKey);
  } else {
    RadixSort(keys);
  }
  // keys[i].place is the member that goes to place i. The members are gathered into a new
  // sequence in that order: the reads are independent of each other, so the ones ahead can
  // be fetched while the current one is moved, where following the permutation's cycles in
  // place waits for one cache miss after the other.
  constexpr std::size_t kAhead = 16;
  std::vector<Wrapper> ordered;
  ordered.reserve(seq.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i + kAhead < keys.size()) {
      // A member may straddle two cache lines.
      const char* ahead = reinterpret_cast<const char*>(&seq[keys[i + kAhead].place]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(Wrapper) - 1);
    }
    ordered.push_back(std::move(seq[keys[i].place]));
  }
  seq.swap(ordered);
}

template <class Wrapper>
bool Order(std::vector<Wrapper>& seq) {
  if (seq.empty()) return false;
  const int mode = CurrentDocData().m_arrangeMode;
  const bool byX = mode == kByX || (mode != kByY && WiderThanTall(seq));
  SortBy(seq, byX);
  return byX;
}

}  // namespace

bool OrderTexts(CDTextArray& seq) { return Order(seq); }
bool OrderLines(CLineArray& seq) { return Order(seq); }
bool OrderDots(CDotArray& seq) { return Order(seq); }
bool OrderBlocks(CBlockArray& seq) { return Order(seq); }
