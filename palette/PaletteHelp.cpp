/*
 * Builds the help text from static tables of meanings, the pad buttons passed in and the
 * expression engine's own function table. BuildPaletteHelp lays out the sections in order, taking
 * one line per button from PadLine and the function list from FunctionLines. The literals are
 * UTF-8 and pass through Narrow before they are joined to the narrow captions and input texts. The
 * tables are read-only, so each call builds its text afresh.
 */
#include "palette/PaletteHelp.h"

#include <map>

#include "common/SystemText.h"
#include "expr/FunctionLibrary.h"
#include "resources/resource.h"

namespace {

// What the line a pad button fills in does when it runs, by that line. The keywords' tools
// live in tools/KeywordTools.cpp; this says what each does for a person.
struct CLineMeaning {
  // Compared whole with a button's text, so a changed space or letter on either side loses the
  // explanation.
  const char* m_text;
  std::u8string_view m_meaning;
};
constexpr CLineMeaning kLineMeanings[] = {
    {"=a*b/1000", u8"表达式：a×b÷1000，逐行计算选中的文本列 a 和 b"},
    {"=kg(a)*b", u8"表达式：直径 a 的钢筋每米重量 × 长度 b"},
    {"=substitute(a,\"^\",\"&\")", u8"表达式：把文本 a 中的 ^ 换成 &"},
    {"=substitute(a,\"&\",\"^\")", u8"表达式：把文本 a 中的 & 换成 ^"},
    {"sum", u8"关键字：选中文本中的数求和，按输出模式写出"},
    {"ssum", u8"关键字：按索引文本分组求和"},
    {"stb", u8"关键字：钢筋用量表"},
    {"sdot", u8"关键字：把选中文本中的数按小数位数重新格式化"},
    {"sdos", u8"关键字：钢筋点（实心圆）的大小"},
    {"gll", u8"关键字：把直线的长度写入文本"},
    {"spl", u8"关键字：等间距排列直线"},
    {"splt", u8"关键字：等间距排列文本"},
    {"spld", u8"关键字：等间距排列钢筋点"},
    {"splb", u8"关键字：等间距排列块参照"},
    {"al", u8"关键字：对齐文本"},
    {"dc", u8"关键字：交换两个文本的内容"},
    {"gn", u8"关键字：提取文本中的数"},
};

// Buttons that do something other than fill in the input line, by id.
struct CButtonMeaning {
  int m_id;
  std::u8string_view m_meaning;
};
constexpr CButtonMeaning kButtonMeanings[] = {
    {IDC_PAD_CLR, u8"清空输入行"},
    {IDC_PAD_PICKLINE, u8"拾取一条直线，输入行变为 =长度（图形的小数位数）"},
};

// Joining UTF-8 bytes directly to narrow text would mix two encodings wherever the narrow one is
// not UTF-8.
std::string Narrow(std::u8string_view utf8) { return SysText(utf8); }

std::string PadLine(const CPadHelp& pad) {
  std::string line = "  " + pad.m_caption + "  ";
  for (const CButtonMeaning& button : kButtonMeanings) {
    // The id is tested first and ends the line here, so such a button shows neither input text nor
    // decimal places.
    if (button.m_id == pad.m_id) return line + Narrow(button.m_meaning) + "\n";
  }
  line += "\"" + pad.m_text + "\"";
  // Zero is a real setting and is shown; only a negative value leaves the note out.
  if (pad.m_decimalPlaces >= 0) {
    line += Narrow(u8"（小数位数设为 ") + std::to_string(pad.m_decimalPlaces) + Narrow(u8"）");
  }
  for (const CLineMeaning& meaning : kLineMeanings) {
    if (pad.m_text == meaning.m_text)
      return line + Narrow(u8" — ") + Narrow(meaning.m_meaning) + "\n";
  }
  // A text without a known meaning still gets its line, just without the dash and explanation.
  return line + "\n";
}

// "name(n)" for every function of the engine's table, grouped by argument count.
std::string FunctionLines() {
  // Filled by the engine's own registration, so a newly registered function appears here without
  // an edit.
  FunctionTable table;
  RegisterFunctions(table);
  // An ordered map, so the groups come out by rising argument count.
  std::map<int, std::string> byArity;
  for (const auto& [name, entry] : table) {
    std::string& names = byArity[entry.arity];
    names += (names.empty() ? "" : " ") + name;
  }
  std::string lines;
  for (const auto& [arity, names] : byArity) {
    lines += "  " + std::to_string(arity) + Narrow(u8" 个参数: ") + names + "\n";
  }
  return lines;
}

}  // namespace

std::string BuildPaletteHelp(const std::vector<CPadHelp>& pads) {
  std::string help = "\n" + Narrow(u8"按钮（标题  放入输入行的内容 — 作用）:") + "\n";
  for (const CPadHelp& pad : pads) help += PadLine(pad);
  help += Narrow(u8"  =  运行输入行") + "\n" + Narrow(u8"  >>  折叠或展开设置区") + "\n";
  help += Narrow(
              u8"输入行: 以 = 开头是表达式（==x 写出文本 "
              u8"=x），关键字启动其工具，其他内容作为文本写出。") +
          "\n";
  help += Narrow(u8"函数（按参数个数）:") + "\n" + FunctionLines();
  help += Narrow(
              u8"变量: 表达式中的其他名字各选一列文本，第 n 个文本组成第 n 行；"
              u8"i 是行号，第一行为 0；ans 是上一行的结果（第一行为 0）。") +
          "\n";
  help += Narrow(
              u8"输出模式: 新建 — "
              u8"结果作为新文本，外观和排列取自最后一个变量的文本，从基点拖到第二点放置；"
              u8"修改 — 写入随后选中的文本（按排列顺序，结果循环使用）；"
              u8"自动 — 改写最后一个变量的文本，每个文本得到自己那一行的结果。") +
          "\n";
  return help;
}
