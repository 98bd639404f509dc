#include "calc/ResultWriters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "calc/Placement.h"
#include "calc/TextValueJig.h"
#include "common/SystemText.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"
#include "host/DocData.h"

namespace {

// The output modes of the settings record.
constexpr int kOutputNew = 0;
constexpr int kOutputModify = 1;
constexpr int kOutputAuto = 2;

void WriteText(CDText& target, const std::string& text) {
  target.m_text = text;
  target.WriteBack();
}

// (slot address, row) pairs by ascending address: least significant digit first, passes in
// which every address has the same digit skipped (heap addresses share their high bits).
void SortBySlot(std::vector<std::pair<std::uintptr_t, std::size_t>>& order) {
  constexpr int kDigitBits = 11;
  // As many digits as an address has: a shift past its width (32 bits on 32-bit systems)
  // is undefined.
  constexpr int kPasses = (std::numeric_limits<std::uintptr_t>::digits + kDigitBits - 1) / kDigitBits;
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  if (order.size() < 2) return;
  std::vector<std::pair<std::uintptr_t, std::size_t>> other(order.size());
  for (int pass = 0; pass < kPasses; ++pass) {
    const int shift = pass * kDigitBits;
    std::array<std::size_t, kBuckets> count{};
    for (const auto& entry : order) ++count[(entry.first >> shift) & (kBuckets - 1)];
    if (count[(order.front().first >> shift) & (kBuckets - 1)] == order.size()) continue;
    std::size_t next = 0;
    for (std::size_t& c : count) {
      const std::size_t here = c;
      c = next;
      next += here;
    }
    for (const auto& entry : order) other[count[(entry.first >> shift) & (kBuckets - 1)]++] = entry;
    order.swap(other);
  }
}

}  // namespace

void OutputValue(const std::string& text) {
  if (CurrentDocData().m_outputMode == kOutputNew) {
    CTextValueJig jig;
    PlaceValueText(jig, text);
    return;
  }
  PromptMessage(SysText(u8"选择要修改的文本集合:"));
  CDTextArray targets = SelectTexts();
  OrderTexts(targets);
  for (CDText& target : targets) WriteText(target, text);
}

void OutputResults(const std::vector<std::string>& results, CDTextArray& sources) {
  switch (CurrentDocData().m_outputMode) {
    case kOutputNew: {
      std::vector<AcDbObjectId> ids;
      ids.reserve(sources.size());
      for (const CDText& source : sources) ids.push_back(source.m_id);
      CTextValueJig jig;
      PlaceValueTexts(ids, jig, results);
      break;
    }
    case kOutputModify: {
      CDTextArray targets = SelectTexts();
      OrderTexts(targets);
      if (targets.size() != results.size()) {
        PromptMessage(SysText(u8"注意：选择的要修改的文本个数是与计算结果的数量不匹配的。\n"));
      }
      // No results leave nothing to cycle through.
      if (results.empty()) break;
      for (std::size_t k = 0; k < targets.size(); ++k) WriteText(targets[k], results[k % results.size()]);
      break;
    }
    case kOutputAuto: {
      const std::size_t rows = results.size() < sources.size() ? results.size() : sources.size();
      // Each text receives its own result whatever the order of the writes; going through
      // them in the order of their slots in the database rather than in row order spares
      // most of the cache misses of opening them.
      std::vector<std::pair<std::uintptr_t, std::size_t>> order(rows);
      for (std::size_t k = 0; k < rows; ++k) order[k] = {reinterpret_cast<std::uintptr_t>(sources[k].m_id.stub()), k};
      SortBySlot(order);
      // In that order the texts' wrappers and results are visited at random; the ones a
      // few writes ahead are fetched while the current one is written.
      constexpr std::size_t kAhead = 8;
      for (std::size_t i = 0; i < rows; ++i) {
        if (i + kAhead < rows) {
          const std::size_t ahead = order[i + kAhead].second;
          __builtin_prefetch(&sources[ahead]);
          __builtin_prefetch(reinterpret_cast<const char*>(&sources[ahead]) + sizeof(CDText) - 1);
          __builtin_prefetch(&results[ahead]);
        }
        WriteText(sources[order[i].second], results[order[i].second]);
      }
      break;
    }
    default:
      break;
  }
}
