/*
 * Measures the selected lines first and only then asks for the texts to fill, pairing the two by
 * their order.
 */
#include "tools/LineLength.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/SystemText.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"
#include "host/DecimalText.h"

void GetLineLen() {
  PromptMessage(SysText(u8"\n已启用获取直线长命令。请选择一组直线："));
  CLineArray lines = SelectLines();
  // Also keeps the remainder below from dividing by zero.
  if (lines.empty()) return;
  OrderLines(lines);
  std::vector<std::string> lengths;
  lengths.reserve(lines.size());
  for (const CLine& line : lines) {
    const double dx = line.m_end.x - line.m_start.x;
    const double dy = line.m_end.y - line.m_start.y;
    const double dz = line.m_end.z - line.m_start.z;
    lengths.push_back(FormatDecimals(std::sqrt(dx * dx + dy * dy + dz * dz)));
  }

  PromptMessage(SysText(u8"\n选择要存储直线长度的文本："));
  CDTextArray texts = SelectTexts();
  if (texts.size() != lines.size()) PromptMessage(SysText(u8"注意：两者个数不相等。"));
  OrderTexts(texts);
  // More texts than lines take the lengths again from the first.
  for (std::size_t k = 0; k < texts.size(); ++k) {
    // With 2 lines and 5 texts the indexes run 0, 1, 0, 1, 0; with 3 lines and 2 texts the third
    // length is not written.
    texts[k].m_text = lengths[k % lengths.size()];
    texts[k].WriteBack();
  }
}
