#include "calc/ResultWriters.h"

#include <cstddef>

#include "calc/Placement.h"
#include "calc/TextValueJig.h"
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
      for (std::size_t k = 0; k < targets.size(); ++k) WriteText(targets[k], results[k % results.size()]);
      break;
    }
    case OutputMode::kAuto: {
      const std::size_t rows = results.size() < sources.size() ? results.size() : sources.size();
      for (std::size_t k = 0; k < rows; ++k) WriteText(sources[k], results[k]);
      break;
    }
    default:
      break;
  }
}
