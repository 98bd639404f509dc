// Numbers asked on the command line, answered with test input.
#include "drawing/AskNumbers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SystemText.h"
#include "tests/support/DrawingFixture.h"

namespace {

using AskNumbersTest = DrawingFixture;

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++count;
  return count;
}

TEST_F(AskNumbersTest, EveryAnswerIsAskedAndOnlyNumbersAreKept) {
  // shown: how often the prompt appears; once a script has ended (run out, or a line that
  // is no number) the host cancels the remaining questions without showing them.
  struct Case {
    const char* input;
    int count;
    std::vector<double> numbers;
    int shown;
  } cases[] = {
      {"3\n", 1, {3}, 1},
      {"*cancel*\n", 1, {}, 1},
      {"\n", 1, {}, 1},
      {"-2.5e1\n", 1, {-25}, 1},
      {"1\n\n2\n", 3, {1, 2}, 3},
      {"\n*cancel*\n7\n", 3, {7}, 3},
      {"1\n*cancel*\n2\n4\n", 4, {1, 2, 4}, 4},
      {"8\n9\n", 1, {8}, 1},
      {"4\n", 0, {}, 0},
      {"4\n", -1, {}, 0},
      {"5\n", 3, {5}, 2},
      {"abc\n2\n", 2, {}, 1},
  };
  const std::u8string prompt = u8"\n请输入间距：";
  const std::string shown(prompt.begin(), prompt.end());
  for (const Case& c : cases) {
    std::vector<double> numbers;
    const std::string transcript =
        Run([&] { numbers = AskNumbers(SysText(prompt), c.count); }, c.input);
    EXPECT_EQ(numbers, c.numbers) << c.input << " asked " << c.count;
    EXPECT_EQ(CountOf(transcript, shown), c.shown) << transcript;
  }
}

}  // namespace
