#include "tools/Reformat.h"

#include <string>
#include <vector>

#include "common/SystemText.h"
#include "common/TextHelpers.h"
#include "drawing/AskNumbers.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"
#include "expr/NumberText.h"
#include "host/DecimalText.h"

namespace {

// Digits, at most two points, a sign only as the first byte; an empty text passes, so
// that the reading after it raises the number error.
bool IsPlainNumber(const std::string& text) {
  int points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.' && points < 2) {
      ++points;
      continue;
    }
    if ((c == '+' || c == '-') && i == 0) continue;
    return false;
  }
  return true;
}

}  // namespace

void SetDecimals() {
  PromptMessage(SysText(u8"\n已启用设置小数位数命令。请选择一组文本:"));
  CDTextArray texts = SelectTexts();
  for (CDText& text : texts) {
    if (!IsPlainNumber(text.m_text)) continue;
    // Raises for "1.2.3" or an empty text; what was written before stays.
    text.m_text = FormatDecimals(ReadNumber(NumberChars(text.m_text)));
    text.WriteBack();
  }
}

void SetDotSize() {
  PromptMessage(SysText(u8"\n已启用设置钢筋小圆点半径命令。请选择一组小圆点:"));
  CDotArray dots = SelectDots();
  if (dots.empty()) return;
  const std::vector<double> answers = AskNumbers(SysText(u8"\n请输入小圆点外径："), 1);
  if (answers.empty()) return;
  const double diameter = answers.front();
  // A negative width would draw a ring of no width; refused before any dot is touched.
  if (diameter < 0.0) {
    PromptMessage(SysText(u8"\n小圆点外径不能为负。"));
    return;
  }
  for (CDot& dot : dots) {
    dot.m_radius = diameter * 0.25;
    dot.m_width = diameter * 0.5;
    dot.WriteBack();
  }
}
