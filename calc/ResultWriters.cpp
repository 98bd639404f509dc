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

// Calls write(k) for every k < count, going through the texts idAt(k) in the order of
// their slots in the database rather than in row order, which spares most of the cache
// misses of opening them (calc_bench: BM_WriteBack against BM_WriteBackInRowOrder). In
// that order whatever k indexes is visited at random: fetch(k) asks for what write(k)
// will read, a few writes ahead.
template <class IdAt, class Fetch, class Write>
void WriteInSlotOrder(std::size_t count, IdAt idAt, Fetch fetch, Write write) {
  constexpr std::size_t kAhead = 8;
  // A window selects in drawing order, which is the order of the slots but where the
  // slots' memory jumps: long runs in order are gone through as they stand, unsorted.
  constexpr std::size_t kShortestRuns = 64;
  const auto slotOf = [&idAt](std::size_t k) {
    return reinterpret_cast<std::uintptr_t>(idAt(k).stub());
  };
  std::size_t descents = 0;
  for (std::size_t k = 1; k < count; ++k) descents += slotOf(k) < slotOf(k - 1) ? 1 : 0;
  if (descents * kShortestRuns < count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (k + kAhead < count) fetch(k + kAhead);
      write(k);
    }
    return;
  }
  std::vector<CSortKey> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = {slotOf(k), k};
  RadixSort(order);
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) fetch(order[i + kAhead].m_place);
    write(order[i].m_place);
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
  WriteInSlotOrder(
      rows, [&](std::size_t k) { return sources[k].m_id; },
      [&](std::size_t k) {
        __builtin_prefetch(&sources[k]);
        __builtin_prefetch(reinterpret_cast<const char*>(&sources[k]) + sizeof(CDText) - 1);
        __builtin_prefetch(&results[k]);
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
  WriteInSlotOrder(
      rows, [&](std::size_t k) { return sources[k]; },
      [&](std::size_t k) { __builtin_prefetch(results.SlotOf(k)); },
      [&](std::size_t k) {
        AcDbText* text = nullptr;
        if (!sources[k].isValid() ||
            acdbOpenObject(text, sources[k], AcDb::kForWrite) != Acad::eOk) {
          return;
        }
        const std::string_view content = results.At(k);
        CDText::WriteOpened(*text, results.Has(k) ? &content : nullptr,
                            CDText::ReferencePoint(*text), wide);
        text->close();
      });
}
