#include "drawing/Ordering.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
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

// Sorts by ascending x, or by descending y. The keys are sorted with the members' places
// and the members then moved once, which is far cheaper than moving texts at every step;
// equal keys keep the selection's order.
template <class Wrapper>
void SortBy(std::vector<Wrapper>& seq, bool byX) {
  std::vector<std::pair<double, std::size_t>> keys;
  keys.reserve(seq.size());
  for (std::size_t i = 0; i < seq.size(); ++i) {
    keys.emplace_back(byX ? seq[i].m_position.x : -seq[i].m_position.y, i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<Wrapper> sorted;
  sorted.reserve(seq.size());
  for (const auto& key : keys) sorted.push_back(std::move(seq[key.second]));
  seq.swap(sorted);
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
