#include "tools/TextEdits.h"

#include <string>

#include "common/SystemText.h"
#include "common/TextHelpers.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"

namespace {

// The number characters after the last "=" or ":" that is not the final byte. The walk is
// over the code page's bytes: GBK trail bytes are never digits, signs, points, "=" or ":".
std::string NumberOf(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const std::size_t code = ControlCodeLength(text, i)) {
      i += code - 1;
      continue;
    }
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-') {
      result.push_back(c);
    } else if ((c == '=' || c == ':') && i + 1 < text.size()) {
      result.clear();
    }
  }
  return result;
}

}  // namespace

void AligLeft() {
  PromptMessage(SysText(u8"\n已启用文本对齐命令。请选择一组文本："));
  CDTextArray texts = SelectTexts();
  if (texts.size() < 2) return;
  // A row (ordered by X) shares the first text's y, a column its x.
  const bool byX = OrderTexts(texts);
  const AcGePoint3d first = texts.front().m_position;
  for (CDText& text : texts) {
    if (byX) {
      text.m_position.y = first.y;
    } else {
      text.m_position.x = first.x;
    }
    text.WriteBack();
  }
}

void SwapText() {
  PromptMessage(SysText(u8"\n已启用交换文本命令。请选择一对文本："));
  CDTextArray texts = SelectTexts();
  if (texts.size() != 2) return;
  const std::string kept = texts[0].m_text;
  texts[0].m_text = texts[1].m_text;
  texts[0].WriteBack();
  texts[1].m_text = kept;
  texts[1].WriteBack();
}

void GetNumber() {
  PromptMessage(SysText(u8"\n已启用提取数字命令。请选择一组文本："));
  CDTextArray texts = SelectTexts();
  for (CDText& text : texts) {
    text.m_text = NumberOf(text.m_text);
    text.WriteBack();
  }
}
