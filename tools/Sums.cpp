#include "tools/Sums.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "calc/Placement.h"
#include "calc/ResultWriters.h"
#include "calc/TextValueJig.h"
#include "common/SystemText.h"
#include "common/TextHelpers.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"
#include "expr/ExpressionExcept.h"
#include "expr/NumberText.h"
#include "host/DecimalText.h"
#include "host/DocData.h"

namespace {

// One distinct index text: its sum, the row it first appears in, and the messages of the
// data texts that could not be read, in row order.
struct CGroup {
  double m_sum = 0.0;
  std::size_t m_firstRow = 0;
  std::vector<std::string> m_messages;
};

// One result line, "index:sum", kept in its two parts for the two-column fill.
struct CResultLine {
  std::string m_index;
  std::string m_sum;

  std::string Text() const { return m_index + ":" + m_sum; }
};

// The result lines by class of their first character: "$" first, then "&", then "^",
// then the rest, each class in the order the lines came.
void ArrangeByClass(std::vector<CResultLine>& lines) {
  auto rank = [](const CResultLine& line) {
    if (line.m_index.empty()) return 3;
    switch (line.m_index.front()) {
      case '$':
        return 0;
      case '&':
        return 1;
      case '^':
        return 2;
      default:
        return 3;
    }
  };
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const CResultLine& a, const CResultLine& b) { return rank(a) < rank(b); });
}

void WriteText(CDText& target, const std::string& text) {
  target.m_text = text;
  target.WriteBack();
}

}  // namespace

void Sum() {
  PromptMessage(SysText(u8"\n已启用求和命令。请选择一组文本:"));
  const CDTextArray texts = SelectTexts();
  if (texts.empty()) return;
  double total = 0.0;
  for (const CDText& text : texts) {
    try {
      total += ReadNumber(text.m_text);
    } catch (const ExpressionExcept& e) {
      PromptMessage(text.m_text + e.Message());
    }
  }
  OutputValue(FormatDecimals(total));
}

void ClassifiedSum() {
  PromptMessage(SysText(u8"\n已启用分类求和命令。请选择索引组："));
  CDTextArray indexes = SelectTexts();
  if (indexes.empty()) {
    PromptMessage(SysText(u8"索引组不能为空。"));
    return;
  }
  OrderTexts(indexes);
  PromptMessage(SysText(u8"选择数据组：\n"));
  CDTextArray data = SelectTexts();
  if (data.size() != indexes.size()) {
    PromptMessage(SysText(u8"索引与数据个数不匹配。"));
    return;
  }
  OrderTexts(data);

  // One pass in row order: each group's sum is added up in the order of its rows, as a
  // scan of the later rows from each group's first row would add it.
  std::map<std::string, CGroup> groups;
  std::vector<const CGroup*> byAppearance;
  for (std::size_t row = 0; row < indexes.size(); ++row) {
    const auto [it, added] = groups.try_emplace(indexes[row].m_text);
    CGroup& group = it->second;
    if (added) {
      group.m_firstRow = row;
      byAppearance.push_back(&group);
    }
    try {
      group.m_sum += ReadNumber(NumberChars(data[row].m_text));
    } catch (const ExpressionExcept& e) {
      group.m_messages.push_back(e.Message());
    }
  }
  // The messages come group by group, in the order the groups first appear.
  for (const CGroup* group : byAppearance) {
    for (const std::string& message : group->m_messages) PromptMessage(message);
  }

  std::vector<CResultLine> lines;
  std::vector<AcDbObjectId> references;
  lines.reserve(groups.size());
  references.reserve(groups.size());
  for (auto it = groups.rbegin(); it != groups.rend(); ++it)
    lines.push_back({it->first, FormatDecimals(it->second.m_sum)});
  for (const auto& [index, group] : groups) references.push_back(data[group.m_firstRow].m_id);
  ArrangeByClass(lines);

  if (CurrentOutputMode() == OutputMode::kNew) {
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const CResultLine& line : lines) texts.push_back(line.Text());
    CTextValueJig jig;
    PlaceValueTexts(references, jig, texts);
    return;
  }
  PromptMessage(SysText(u8"选择要修改的文本集合:"));
  CDTextArray targets = SelectTexts();
  OrderTexts(targets);
  const std::size_t n = lines.size();
  if (targets.size() == n) {
    for (std::size_t k = 0; k < n; ++k) WriteText(targets[k], lines[k].Text());
  } else if (targets.size() == 2 * n) {
    for (std::size_t k = 0; k < n; ++k) {
      WriteText(targets[2 * k], lines[k].m_index + ":");
      WriteText(targets[2 * k + 1], lines[k].m_sum);
    }
  } else {
    PromptMessage(SysText(u8"要修改的文本个数不匹配。"));
  }
}
