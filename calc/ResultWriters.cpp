#include "calc/ResultWriters.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "calc/Placement.h"
#include "calc/TextValueJig.h"
#include "common/RadixSort.h"
#include "common/SystemText.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"
#include "host/DocData.h"

namespace {

void WriteText(CDText& target, const std::string& text) {
  target.m_text = text;
  target.WriteBack();
}

// The order in which to go through the texts idAt(k), k < count: by their slots in the
// database rather than in row order, which spares most of the cache misses of opening
// them (calc_bench: BM_WriteBack against BM_WriteBackInRowOrder). Place i of the visit is
// order[i].m_place. Empty when the texts already come in long runs of ascending slots,
// as a window selects them (in drawing order, where the slots' memory jumps now and
// then): they are gone through as they stand, unsorted.
template <class IdAt>
std::vector<CSortKey> SlotOrder(std::size_t count, IdAt idAt) {
  constexpr std::size_t kShortestRuns = 64;
  const auto slotOf = [&idAt](std::size_t k) {
    return reinterpret_cast<std::uintptr_t>(idAt(k).stub());
  };
  // Counted until there are too many: texts in row order give up after a few.
  std::size_t descents = 0;
  for (std::size_t k = 1; k < count && descents * kShortestRuns < count; ++k)
    descents += slotOf(k) < slotOf(k - 1) ? 1 : 0;
  std::vector<CSortKey> order;
  if (descents * kShortestRuns < count) return order;
  order.resize(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = {slotOf(k), k};
  RadixSort(order);
  return order;
}

// Calls write(k) for every k < count, in SlotOrder's order. In that order whatever k
// indexes is read at random: ahead(k) is called for the k written a few writes later,
// to fetch it while the current one is written.
template <class IdAt, class Ahead, class Write>
void InSlotOrder(std::size_t count, IdAt idAt, Ahead ahead, Write write) {
  constexpr std::size_t kAhead = 8;
  const std::vector<CSortKey> order = SlotOrder(count, idAt);
  const auto placeAt = [&order](std::size_t i) { return order.empty() ? i : order[i].m_place; };
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) ahead(placeAt(i + kAhead));
    write(placeAt(i));
  }
}

}  // namespace

void OutputValue(const std::string& text) {
  OutputValue([&text](std::size_t) { return text; });
}

void OutputValue(const std::function<std::string(std::size_t)>& valueAt) {
  if (CurrentOutputMode() == OutputMode::kNew) {
    const std::string text = valueAt(0);
    CTextValueJig jig;
    PlaceValueText(jig, text);
    return;
  }
  PromptMessage(SysText(u8"选择要修改的文本集合:"));
  CDTextArray targets = SelectTexts();
  OrderTexts(targets);
  for (std::size_t k = 0; k < targets.size(); ++k) WriteText(targets[k], valueAt(k));
}

void OutputResults(const std::vector<std::string>& results, CDTextArray& sources) {
  if (CurrentOutputMode() != OutputMode::kAuto) {
    std::vector<AcDbObjectId> ids;
    ids.reserve(sources.size());
    for (const CDText& source : sources) ids.push_back(source.m_id);
    OutputResultsElsewhere(results, ids);
    return;
  }
  // Each text receives its own result whatever the order of the writes.
  const std::size_t rows = results.size() < sources.size() ? results.size() : sources.size();
  InSlotOrder(
      rows, [&](std::size_t k) { return sources[k].m_id; },
      [&](std::size_t ahead) {
        __builtin_prefetch(&sources[ahead]);
        __builtin_prefetch(reinterpret_cast<const char*>(&sources[ahead]) + sizeof(CDText) - 1);
        __builtin_prefetch(&results[ahead]);
      },
      [&](std::size_t k) { WriteText(sources[k], results[k]); });
}

void OutputResultsElsewhere(const std::vector<std::string>& results,
                            const std::vector<AcDbObjectId>& sourceIds) {
  switch (CurrentOutputMode()) {
    case OutputMode::kNew: {
      CTextValueJig jig;
      PlaceValueTexts(sourceIds, jig, results);
      break;
    }
    case OutputMode::kModify: {
      CDTextArray targets = SelectTexts();
      OrderTexts(targets);
      if (targets.size() != results.size()) {
        PromptMessage(SysText(u8"注意：选择的要修改的文本个数是与计算结果的数量不匹配的。\n"));
      }
      // No results leave nothing to cycle through.
      if (results.empty()) break;
      for (std::size_t k = 0; k < targets.size(); ++k)
        WriteText(targets[k], results[k % results.size()]);
      break;
    }
    default:
      break;
  }
}

void WriteResultsToSources(const CTextList& results, const std::vector<AcDbObjectId>& sources) {
  const std::size_t rows = results.Size() < sources.size() ? results.Size() : sources.size();
  // One conversion buffer for every text: its memory is used again.
  std::wstring wide;
  InSlotOrder(
      rows, [&](std::size_t k) { return sources[k]; },
      [&](std::size_t ahead) { __builtin_prefetch(results.SlotOf(ahead)); },
      [&](std::size_t k) {
        AcDbText* text = nullptr;
        if (!sources[k].isValid() || acdbOpenObject(text, sources[k], AcDb::kForWrite) != Acad::eOk)
          return;
        const std::string_view content = results.At(k);
        CDText::WriteOpened(*text, results.Has(k) ? &content : nullptr,
                            CDText::ReferencePoint(*text), wide);
        text->close();
      });
}
