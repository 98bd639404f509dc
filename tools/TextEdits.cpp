#include "tools/TextEdits.h"

#include "common/SystemText.h"
#include "common/TextHelpers.h"
#include "drawing/Ordering.h"
#include "drawing/Prompt.h"
#include "drawing/Selection.h"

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
    // Work on the code page's bytes: GBK trail bytes are never digits, signs, points,
    // "=" or ":".
    text.m_text = NumberCharsAfterSeparator(text.m_text);
    text.WriteBack();
  }
}
