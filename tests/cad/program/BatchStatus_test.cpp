// Exit statuses of batch runs with the calculator module: a palette calculation that ends
// with an engine error fails the script, naming the palette input's line; the run goes on.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/RunChecks.h"

namespace {

using tallymere_test::RunScript;
using tallymere_test::ScratchFolder;
using tallymere_test::Shown;

// Lines 1-7: a column of two texts; the palette follows on line 8.
std::string Column(const std::string& first, const std::string& second) {
  return "TEXT\n0,0\n1\n0\n" + first + "\n" + second + "\n\n";
}

TEST(BatchStatus, FailedCalculationsFailTheScriptAndTheRunGoesOn) {
  const struct {
    const char* name;
    std::string script;
    int status;
    std::string errors;  // standard error, exactly
  } cases[] = {
      {"number error", Column("x", "2") + "qix_tm\n=a*2\nw\n-1,-3\n5,2\n\n!close\n", 1,
       "/script.scr:9: \xE6\x95\xB0\xE5\xAD\x97\xE9\x94\x99\xE8\xAF\xAF\n"},
      {"division by zero, then a good one",
       Column("0", "2") + "qix_tm\n!output "
                          "modify\n=1/a\nw\n-1,-3\n5,2\n\n=a+1\nw\n-1,-3\n5,2\n\nw\n-1,-3\n5,2\n\n",
       1, "/script.scr:10: \xE9\x99\xA4\xE9\x9B\xB6\xE5\xBC\x82\xE5\xB8\xB8\n"},
      {"a calculation that succeeds",
       Column("1", "2") + "qix_tm\n!output modify\n=a+1\nw\n-1,-3\n5,2\n\nw\n-1,-3\n5,2\n\n", 0,
       ""},
      // The module reports a count mismatch and ends normally: nothing tells the host.
      {"count mismatch",
       Column("1", "2") + "qix_tm\n!output modify\n=a+1\nw\n-1,-3\n5,2\n\nw\n-1,-1\n5,2\n\n", 0,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // After the palette, a command of the host still runs and saves.
    const auto run = RunScript(folder, c.script + "SAVEAS\nafter.dxf\n", {});
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(run.errors, c.errors);
    } else {
      // The first message, from the script's folder.
      EXPECT_NE(run.errors.find(c.errors), std::string::npos);
      EXPECT_EQ(run.errors.find('\n'), run.errors.find(c.errors) + c.errors.size() - 1);
    }
    EXPECT_NE(run.output.find("Saved after.dxf"), std::string::npos);
  }
}

}  // namespace
