/*
 * Turns each ExprMessage into its text and builds the exception around it: MessageText looks the
 * text up by enumerator, and the constructor completes its own copy.
 */
#include "expr/ExpressionExcept.h"

#include <array>

#include "common/SystemText.h"

namespace {

// In the order of ExprMessage.
constexpr std::array<std::u8string_view, 25> kMessages = {
    u8"表达式不能为空",
    u8"有多个等于符号",
    u8"括号不匹配",
    u8"变量%s使用不正确",
    u8"数值表示有误",
    u8"未知函数%s",
    u8"得到处理器失败",
    u8"参数个数不匹配",
    u8"清栈不平衡",
    u8"表达式有误",
    u8"有无法识别的操作符或者函数",
    u8"未知操作符",
    u8"除零异常",
    u8"变量%s未定义",
    u8"变量%s不存在",
    u8"参数类型未知",
    u8"数字错误",
    u8"ln()的参数不能为负或零。",
    u8"log()的参数不能为负或零。",
    u8"log10()的参数不能为负或零。",
    u8"sqrt()的参数不能为负。",
    u8"fact()的参数不能小于零。",
    u8"left()的第二个参数不能小于或等于零。",
    u8"right()的第二个参数不能小于或等于零。",
    u8"mid()的第三个参数不能小于或等于零。",
};
// Compares only the declared size with the last enumerator (24 + 1 = 25); the order of the texts
// is not checked.
static_assert(kMessages.size() == static_cast<std::size_t>(ExprMessage::kMidCount) + 1);

}  // namespace

const std::string& MessageText(ExprMessage message) {
  return SysText(kMessages[static_cast<std::size_t>(message)]);
}

ExpressionExcept::ExpressionExcept(ExprMessage message, std::string_view name,
                                   std::string_view suffix)
    : m_message(MessageText(message)) {
  // Only the first marker is replaced, and an empty `name` simply removes it.
  if (auto at = m_message.find("%s"); at != std::string::npos) m_message.replace(at, 2, name);
  m_message.append(suffix);
}
