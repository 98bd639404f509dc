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

// The members' positions as the templates below take them.
template <class Wrapper>
auto PositionsOf(const std::vector<Wrapper>& seq) {
  return [&seq](std::size_t i) -> const AcGePoint3d& { return seq[i].m_position; };
}

// Whether the positions span further along X than along Y: the first and last members
// of the order by X, and those of the order by Y, are the extreme ones. at(i) is member
// i's position (anything with x and y).
template <class PositionAt>
bool WiderThanTall(std::size_t count, PositionAt at) {
  double minX = at(0).x;
  double maxX = minX;
  double minY = at(0).y;
  double maxY = minY;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& p = at(i);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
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
template <class PositionAt>
Standing KeysInOrder(std::size_t count, PositionAt at, bool byX, std::vector<CSortKey>& keys) {
  keys.clear();
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& p = at(i);
    keys.push_back({OrderedBits(byX ? p.x : -p.y), i});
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
  const Standing standing = KeysInOrder(seq.size(), PositionsOf(seq), byX, keys);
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

template <class PositionAt>
bool ByX(std::size_t count, PositionAt at) {
  const ArrangeMode mode = CurrentArrangeMode();
  return mode == ArrangeMode::kByX || (mode != ArrangeMode::kByY && WiderThanTall(count, at));
}

template <class Wrapper>
bool Order(std::vector<Wrapper>& seq) {
  if (seq.empty()) return false;
  const bool byX = ByX(seq.size(), PositionsOf(seq));
  SortBy(seq, byX);
  return byX;
}

// The order of `count` members at(i) as keys (see OrderOfTexts).
template <class PositionAt>
bool KeysOfOrder(std::size_t count, PositionAt at, std::vector<CSortKey>& order) {
  order.clear();
  if (count == 0) return false;
  const bool byX = ByX(count, at);
  KeysInOrder(count, at, byX, order);
  return byX;
}

}  // namespace

bool OrderTexts(CDTextArray& seq) { return Order(seq); }
bool OrderLines(CLineArray& seq) { return Order(seq); }
bool OrderDots(CDotArray& seq) { return Order(seq); }
bool OrderBlocks(CBlockArray& seq) { return Order(seq); }

bool OrderOfTexts(const CDTextArray& seq, std::vector<CSortKey>& order) {
  return KeysOfOrder(seq.size(), PositionsOf(seq), order);
}

bool OrderOfColumn(const CTextColumn& column, std::vector<CSortKey>& order) {
  const std::vector<AcGePoint2d>& points = column.m_points;
  return KeysOfOrder(
      points.size(), [&points](std::size_t i) -> const AcGePoint2d& { return points[i]; }, order);
}
