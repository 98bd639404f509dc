// Messages and prompts reach the command line as plain text.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cad/editor/Console.h"
#include "common/SystemText.h"
#include "drawing/Prompt.h"

namespace {

// Copies the bytes one for one, because the expected text is char8_t and the captured output is
// plain char.
std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

class PromptTest : public testing::Test {
 protected:
  // The console outlives the fixture, so the destructor must put the standard streams back before
  // m_out and m_err are destroyed.
  PromptTest() { cad::editor::TheConsole().SetOutput(m_out, m_err); }
  ~PromptTest() override { cad::editor::TheConsole().SetOutput(std::cout, std::cerr); }

  // Emptying the stream after each reading lets a table test compare one message at a time.
  std::string Printed() {
    std::string text = m_out.str();
    m_out.str("");
    return text;
  }

 private:
  std::ostringstream m_out;
  std::ostringstream m_err;
};

TEST_F(PromptTest, MessageIsPrintedAsItIs) {
  struct Case {
    std::u8string message;
    std::u8string printed;
  } cases[] = {
      {u8"除零异常", u8"除零异常"},
      {u8"\n请选择文字：", u8"\n请选择文字："},
      {u8"100% %s%n%d", u8"100% %s%n%d"},
      {u8"", u8""},
  };
  for (const Case& c : cases) {
    PromptMessage(SysText(c.message));
    EXPECT_EQ(Printed(), Utf8(c.printed)) << Utf8(c.message);
  }
}

TEST_F(PromptTest, NameTakesThePlaceOfTheFirstPercentS) {
  struct Case {
    std::u8string format;
    std::u8string name;
    // An inserted name is not searched again, so "%s%n" stays as it is. In "%d%%s" the first "%s"
    // starts at the second of the paired percent signs, which leaves "%d%" before the name. An
    // empty name prints nothing, not even the format.
    std::u8string printed;
  } cases[] = {
      {u8"请选择变量%s的值：", u8"a", u8"请选择变量a的值："},
      {u8"\n%s", u8"b", u8"\nb"},
      {u8"%s and %s", u8"x", u8"x and %s"},
      {u8"value %s", u8"%s%n", u8"value %s%n"},
      {u8"no place", u8"a", u8"no place"},
      {u8"%d%%s", u8"q", u8"%d%q"},
      {u8"变量%s", u8"长度", u8"变量长度"},
      {u8"请选择变量%s的值：", u8"", u8""},
      {u8"", u8"a", u8""},
  };
  for (const Case& c : cases) {
    PromptWithName(SysText(c.format), SysText(c.name));
    EXPECT_EQ(Printed(), Utf8(c.printed)) << Utf8(c.format) << " with " << Utf8(c.name);
  }
}

}  // namespace
