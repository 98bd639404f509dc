#include "tools/EqualSpacing.h"

#include <cstddef>
#include <string>
#include <vector>

#include "common/SystemText.h"
#include "drawing/AskNumbers.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"

namespace {

// The steps from the first to the last reference point of an ordered group of at least
// two, taken before anything moves.
struct CSteps {
  double m_x;
  double m_y;
};

template <typename TEntity>
CSteps StepsBetweenEnds(const std::vector<TEntity>& group) {
  const double intervals = static_cast<double>(group.size() - 1);
  return {(group.back().m_position.x - group.front().m_position.x) / intervals,
          (group.back().m_position.y - group.front().m_position.y) / intervals};
}

// Moves member i by the difference between its target (first + i steps) and its
// reference point, and writes it back at once. `move` applies (dx, dy) to the wrapper.
template <typename TEntity, typename TMove>
void MoveToTargets(std::vector<TEntity>& group, const CSteps& steps, TMove move) {
  const AcGePoint3d first = group.front().m_position;
  for (std::size_t i = 0; i < group.size(); ++i) {
    TEntity& member = group[i];
    const double k = static_cast<double>(i);
    move(member, (first.x + k * steps.m_x) - member.m_position.x,
         (first.y + k * steps.m_y) - member.m_position.y);
    member.WriteBack();
  }
}

// Dots and blocks: the whole group moves by its reference points on both axes.
template <typename TEntity>
void SplitByReference(const std::string& prompt, std::vector<TEntity> (*select)(),
                      bool (*order)(std::vector<TEntity>&)) {
  PromptMessage(prompt);
  std::vector<TEntity> group = select();
  if (group.size() < 2) return;
  order(group);
  MoveToTargets(group, StepsBetweenEnds(group), [](TEntity& member, double dx, double dy) {
    member.m_position.x += dx;
    member.m_position.y += dy;
  });
}

}  // namespace

void Split() {
  PromptMessage(SysText(u8"\n已启用等间距排列直线命令。请选择一组直线："));
  CLineArray lines = SelectLines();
  if (lines.size() < 2) return;
  OrderLines(lines);
  // Both end points take the move; the midpoint follows on the write.
  MoveToTargets(lines, StepsBetweenEnds(lines), [](CLine& line, double dx, double dy) {
    line.m_start.x += dx;
    line.m_start.y += dy;
    line.m_end.x += dx;
    line.m_end.y += dy;
  });
}

void SplitText() {
  PromptMessage(SysText(u8"\n已启用等间距排列文本命令。请选择一组文本："));
  CDTextArray texts = SelectTexts();
  if (texts.size() < 2) return;
  OrderTexts(texts);
  CSteps steps = StepsBetweenEnds(texts);
  // A spacing s stacks each text s below the one before; Enter or a cancel keeps the
  // equal spacing between the first and the last.
  const std::vector<double> spacing = AskNumbers(SysText(u8"\n请输入间距<等间距>："), 1);
  if (!spacing.empty()) steps.m_y = -spacing.front();
  MoveToTargets(texts, steps, [](CDText& text, double, double dy) { text.m_position.y += dy; });
}

void SplitDot() {
  SplitByReference(SysText(u8"\n已启用等间距排列小圆点命令。请选择一组小圆点："), &SelectDots,
                   &OrderDots);
}

void SplitBlock() {
  SplitByReference(SysText(u8"\n已启用等间距排列块命令。请选择一组块："), &SelectBlocks,
                   &OrderBlocks);
}
