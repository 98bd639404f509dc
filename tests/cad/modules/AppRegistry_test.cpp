// The application registry file and AcadAppInfo reading it.

#include <gtest/gtest.h>

#include <string>

#include "cad/modules/AppRegistry.h"
#include "cad/sdk/AcRx.h"

namespace {

using cad::modules::AppRegistry;

// One text mixes a byte order mark, both kinds of line ending, a blank line, both comment signs
// and keys in different cases. Values are kept to the end of the line: the description still has
// its last space, but not the carriage return.
TEST(AppRegistry, ReadsApplicationsWithTheirFieldsAsWritten) {
  std::string error;
  const auto registry = AppRegistry::Parse(
      "\xEF\xBB\xBF; installed applications\r\n"
      "\n"
      "[Tallymere]\r\n"
      "DESCRIPTION=Tallymere \xE8\xAE\xA1\xE7\xAE\x97 cc \r\n"
      "  # a note\n"
      "loader=/opt/t/Tallymere v80.arx\n"
      "[Other]\n"
      "Description=\n",
      "reg.ini", error);
  ASSERT_TRUE(registry.has_value()) << error;
  ASSERT_EQ(registry->Entries().size(), 2u);
  // The lookup ignores case but needs the whole name, so TALLYMERE finds the entry and Tally does
  // not. The entry keeps the name as the file spells it.
  const cad::modules::AppEntry* entry = registry->Find(L"TALLYMERE");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, L"Tallymere");
  EXPECT_EQ(entry->description, L"Tallymere \u8BA1\u7B97 cc ");
  EXPECT_EQ(entry->loader, L"/opt/t/Tallymere v80.arx");
  ASSERT_NE(registry->Find(L"other"), nullptr);
  EXPECT_EQ(registry->Find(L"other")->description, L"");
  EXPECT_EQ(registry->Find(L"Tally"), nullptr);
}

TEST(AppRegistry, RefusesAMalformedFileNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"DESCRIPTION=x\n", "reg.ini:1: a key before the first [NAME]"},
      {"[A]\nDESCRIPTION x\n", "reg.ini:2: expected [NAME] or KEY=VALUE"},
      {"[A]\nCOLOUR=red\n", "reg.ini:2: unknown key"},
      {"[A]\nDESCRIPTION=a\ndescription=b\n", "reg.ini:3: the key is given twice"},
      {"[A]\n[a]\n", "reg.ini:2: the application is registered twice"},
      {"[A\n", "reg.ini:1: an application name must be written as [NAME]"},
      {"[]\n", "reg.ini:1: an application name must be written as [NAME]"},
      {"; fine\n[A]\nDESCRIPTION=\xC3\x28\n", "reg.ini:3: the line is not valid UTF-8"},
  };
  for (const Case& test : cases) {
    std::string error;
    const auto registry = AppRegistry::Parse(test.text, "reg.ini", error);
    SCOPED_TRACE(test.text);
    EXPECT_FALSE(registry.has_value());
    // rfind from position 0 tests for a prefix, so a message may carry more detail after the
    // expected text.
    EXPECT_EQ(error.rfind(test.error, 0), 0u) << error;
  }
}

// A folder exists but has no text to read, and must give the same message as a missing file, not
// an empty registry.
TEST(AppRegistry, AFolderOrMissingFileCannotBeRead) {
  for (const char* path : {".", "no-such-registry.ini"}) {
    std::string error;
    EXPECT_FALSE(AppRegistry::Load(path, error).has_value()) << path;
    EXPECT_EQ(error, std::string(path) + ": cannot read the application registry");
  }
}

TEST(AcadAppInfo, AnswersFromTheCurrentRegistry) {
  std::string error;
  auto registry =
      AppRegistry::Parse("[Tallymere]\nDESCRIPTION=Calculator tm\nLOADER=/x.arx\n", "r", error);
  ASSERT_TRUE(registry.has_value()) << error;
  cad::modules::SetCurrentRegistry(std::move(*registry));

  AcadAppInfo info;
  // No name has been set yet, which is a different answer from a name that is not registered.
  EXPECT_EQ(info.readFromRegistry(), AcadApp::eInvalidInput);
  info.setAppName(L"tallymere");
  ASSERT_EQ(info.readFromRegistry(), AcadApp::eOk);
  EXPECT_STREQ(info.appDesc(), L"Calculator tm");
  EXPECT_STREQ(info.moduleName(), L"/x.arx");
  info.setAppName(L"Missing");
  EXPECT_EQ(info.readFromRegistry(), AcadApp::eKeyNotFound);
  // A failed lookup clears the description left by the earlier success, yet keeps the name that
  // was asked for.
  EXPECT_STREQ(info.appDesc(), L"");
  EXPECT_STREQ(info.appName(), L"Missing");

  // Emptying the registry shows that each read asks the current one, and leaves nothing behind for
  // later tests.
  cad::modules::SetCurrentRegistry(AppRegistry());
  info.setAppName(L"Tallymere");
  EXPECT_EQ(info.readFromRegistry(), AcadApp::eKeyNotFound);
}

}  // namespace
