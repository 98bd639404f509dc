#include "drawing/Ordering.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/RadixSort.h"
#include "host/DocData.h"

namespace {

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

// An unsigned number that orders as the double does (-0 just below +0).
std::uint64_t OrderedBits(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

// How the members already stood against the order that was asked for.
enum class Standing { kInOrder, kReversed, kShuffled };

// The order by ascending x, or by descending y, as keys: keys[i].m_place is the member
// that goes to place i. The keys are sorted with the members' places, which is far
// cheaper than moving members at every step. A selection already in order, or in reverse
// order (texts drawn one after the other), costs one pass.
template <class Wrapper>
Standing KeysInOrder(const std::vector<Wrapper>& seq, bool byX, std::vector<CSortKey>& keys) {
  keys.clear();
  keys.reserve(seq.size());
  for (std::size_t i = 0; i < seq.size(); ++i) {
    keys.push_back({OrderedBits(byX ? seq[i].m_position.x : -seq[i].m_position.y), i});
  }
  const auto byKey = [](const CSortKey& a, const CSortKey& b) { return a.m_key < b.m_key; };
  if (std::is_sorted(keys.begin(), keys.end(), byKey)) return Standing::kInOrder;
  if (std::is_sorted(keys.rbegin(), keys.rend(),
                     [](const CSortKey& a, const CSortKey& b) { return a.m_key <= b.m_key; })) {
    std::reverse(keys.begin(), keys.end());
    return Standing::kReversed;
  }
  constexpr std::size_t kSmall = 256;
  if (keys.size() < kSmall) {
    std::stable_sort(keys.begin(), keys.end(), byKey);
  } else {
    RadixSort(keys);
  }
  return Standing::kShuffled;
}

template <class Wrapper>
void SortBy(std::vector<Wrapper>& seq, bool byX) {
  std::vector<CSortKey> keys;
  const Standing standing = KeysInOrder(seq, byX, keys);
  if (standing == Standing::kInOrder) return;
  if (standing == Standing::kReversed) {
    std::reverse(seq.begin(), seq.end());
    return;
  }
  // The members are gathered into a new sequence in the keys' order: the reads are
  // independent of each other, so the ones ahead can be fetched while the current one is
  // moved, where following the permutation's cycles in place waits for one cache miss
  // after the other.
  constexpr std::size_t kAhead = 16;
  std::vector<Wrapper> ordered;
  ordered.reserve(seq.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i + kAhead < keys.size()) {
      // A member may straddle two cache lines.
      const char* ahead = reinterpret_cast<const char*>(&seq[keys[i + kAhead].m_place]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(Wrapper) - 1);
    }
    ordered.push_back(std::move(seq[keys[i].m_place]));
  }
  seq.swap(ordered);
}

template <class Wrapper>
bool ByX(const std::vector<Wrapper>& seq) {
  const ArrangeMode mode = CurrentArrangeMode();
  return mode == ArrangeMode::kByX || (mode != ArrangeMode::kByY && WiderThanTall(seq));
}

template <class Wrapper>
bool Order(std::vector<Wrapper>& seq) {
  if (seq.empty()) return false;
  const bool byX = ByX(seq);
  SortBy(seq, byX);
  return byX;
}

}  // namespace

bool OrderTexts(CDTextArray& seq) { return Order(seq); }
bool OrderLines(CLineArray& seq) { return Order(seq); }
bool OrderDots(CDotArray& seq) { return Order(seq); }
bool OrderBlocks(CBlockArray& seq) { return Order(seq); }

bool OrderOfTexts(const CDTextArray& seq, std::vector<CSortKey>& order) {
  order.clear();
  if (seq.empty()) return false;
  const bool byX = ByX(seq);
  KeysInOrder(seq, byX, order);
  return byX;
}
