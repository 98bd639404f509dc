#include "calc/ResultWriters.h"

#include <cstddef>
#include <cstdint>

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
  switch (CurrentOutputMode()) {
    case OutputMode::kNew: {
      std::vector<AcDbObjectId> ids;
      ids.reserve(sources.size());
      for (const CDText& source : sources) ids.push_back(source.m_id);
      CTextValueJig jig;
      PlaceValueTexts(ids, jig, results);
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
    case OutputMode::kAuto: {
      const std::size_t rows = results.size() < sources.size() ? results.size() : sources.size();
      // Each text receives its own result whatever the order of the writes; going through
      // them in the order of their slots in the database rather than in row order spares
      // most of the cache misses of opening them (calc_bench: BM_WriteBack against
      // BM_WriteBackInRowOrder).
      std::vector<CSortKey> order(rows);
      for (std::size_t k = 0; k < rows; ++k)
        order[k] = {reinterpret_cast<std::uintptr_t>(sources[k].m_id.stub()), k};
      RadixSort(order);
      // In that order the texts' wrappers and results are visited at random; the ones a
      // few writes ahead are fetched while the current one is written.
      constexpr std::size_t kAhead = 8;
      for (std::size_t i = 0; i < rows; ++i) {
        if (i + kAhead < rows) {
          const std::size_t ahead = order[i + kAhead].m_place;
          __builtin_prefetch(&sources[ahead]);
          __builtin_prefetch(reinterpret_cast<const char*>(&sources[ahead]) + sizeof(CDText) - 1);
          __builtin_prefetch(&results[ahead]);
        }
        WriteText(sources[order[i].m_place], results[order[i].m_place]);
      }
      break;
    }
    default:
      break;
  }
}
