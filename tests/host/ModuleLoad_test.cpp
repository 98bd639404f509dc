// Loading and unloading the module through the host: its commands, the shortcut alias
// from the application registry, and the messages.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/commands/CommandStack.h"
#include "cad/sdk/Arx.h"
#include "tests/support/ModuleFixture.h"

namespace {

using ModuleLoadTest = ModuleFixture;

// The section name is what ties the description to this module; a description under another
// section gives no alias.
std::string Registry(const std::string& description) {
  return "[Tallymere]\nDESCRIPTION=" + description + "\n";
}

// The five commands of group QIX_TM, in the order they are registered.
TEST_F(ModuleLoadTest, CommandsAreTransparentInTableOrderAndGoneAfterUnload) {
  const struct {
    const wchar_t* local;
    const wchar_t* global;
  } table[] = {
      {L"qix_getlinelen", L"_GetLineLen"},
      {L"qix_SplitText", L"_SplitText"},
      {L"qix_AligLeft", L"_AligLeft"},
      {L"qix_Split", L"_Split"},
      {L"qix_tm", L"_main"},
  };
  ASSERT_TRUE(LoadModule());
  std::vector<std::wstring> registered;
  // Filtering by group keeps commands of the host or of other applications out of the comparison,
  // which checks the order as well as the names.
  for (const AcEdCommand* command : cad::commands::Commands().All()) {
    if (std::wstring(command->groupName()) == L"QIX_TM")
      registered.emplace_back(command->localName());
  }
  std::vector<std::wstring> expected;
  for (const auto& entry : table) expected.emplace_back(entry.local);
  EXPECT_EQ(registered, expected);
  for (const auto& entry : table) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(entry.local)));
    AcEdCommand* command = acedRegCmds->lookupCmd(entry.local, false);
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->groupName(), L"QIX_TM");
    EXPECT_STREQ(command->globalName(), entry.global);
    EXPECT_EQ(command->commandFlags(), ACRX_CMD_TRANSPARENT);
    // The local and the global name must lead to the same command object, not to two
    // registrations.
    EXPECT_EQ(acedRegCmds->lookupCmd(entry.global, true), command);
  }

  ASSERT_TRUE(UnloadModule());
  // Only names are used from here on, since the command objects looked up before belong to the
  // unloaded module's registrations.
  for (const auto& entry : table) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(entry.local)));
    EXPECT_EQ(acedRegCmds->lookupCmd(entry.local, false), nullptr);
    EXPECT_EQ(acedRegCmds->lookupCmd(entry.global, true), nullptr);
    EXPECT_FALSE(Run(entry.local));
  }
}

// Characters are counted, not UTF-8 bytes: the alias of the Chinese description is two characters
// but six bytes long. A description of exactly two characters is the alias itself, and a shorter
// one falls back to cc.
TEST_F(ModuleLoadTest, AliasIsTheDescriptionsLastTwoCharacters) {
  struct Case {
    std::string description;  // UTF-8, as in the registry file
    std::wstring alias;
    std::wstring notAlias;  // a name that must not open the palette
  } cases[] = {
      {"Tallymere tools cc", L"cc", L"tools"},
      {"calculator xy", L"xy", L"cc"},
      {"qz", L"qz", L"cc"},
      {Utf8(u8"计算器工具"), L"工具", L"cc"},
      {"100% done %s%n", L"%n", L"cc"},  // the description is no format
      {"x", L"cc", L"x"},                // shorter than two characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("description \"" + c.description + "\"");
    ASSERT_TRUE(LoadModule(Registry(c.description)));
    // The description is printed as it stands on loading, so "%s" and "%n" must come out
    // unchanged.
    EXPECT_EQ(TakeOutput(), c.description + "\n");

    AcEdCommand* alias = acedRegCmds->lookupCmd(c.alias.c_str(), false);
    ASSERT_NE(alias, nullptr);
    EXPECT_STREQ(alias->groupName(), L"QIXTOOL");
    EXPECT_STREQ(alias->globalName(), L"TALLYMERE");
    EXPECT_EQ(alias->commandFlags(), ACRX_CMD_TRANSPARENT);
    EXPECT_EQ(acedRegCmds->lookupCmd(c.notAlias.c_str(), false), nullptr);

    // The difference is checked, not the total, because the openings of earlier cases are counted
    // too.
    const int before = m_frontEnd.Openings();
    EXPECT_TRUE(Run(c.alias));
    EXPECT_EQ(m_frontEnd.Openings(), before + 1) << "the alias opened no palette";

    ASSERT_TRUE(UnloadModule());
    EXPECT_EQ(acedRegCmds->lookupCmd(c.alias.c_str(), false), nullptr);
    EXPECT_EQ(acedRegCmds->lookupCmd(L"TALLYMERE", true), nullptr);
    // Discards the unload message, so that the next case's output check sees only what loading
    // prints.
    TakeOutput();
  }
}

TEST_F(ModuleLoadTest, UnregisteredApplicationGetsNoAliasAndLoadsSilently) {
  // Covers both an empty registry and one that names only another application. The other
  // description ends in cc, so a lookup that ignored the section name would wrongly create that
  // alias.
  for (const std::string& registry :
       {std::string(), std::string("[OtherApp]\nDESCRIPTION=other cc\n")}) {
    SCOPED_TRACE("registry \"" + registry + "\"");
    ASSERT_TRUE(LoadModule(registry));
    EXPECT_EQ(TakeOutput(), "");
    EXPECT_EQ(acedRegCmds->lookupCmd(L"TALLYMERE", true), nullptr);
    EXPECT_EQ(acedRegCmds->lookupCmd(L"cc", false), nullptr);
    // The module's own commands do not depend on the registry entry.
    EXPECT_NE(acedRegCmds->lookupCmd(L"qix_tm", false), nullptr);
    ASSERT_TRUE(UnloadModule());
    TakeOutput();
  }
}

TEST_F(ModuleLoadTest, UnloadPrintsItsMessageWithOrWithoutAlias) {
  for (const std::string& registry : {std::string(), Registry("tools cc")}) {
    SCOPED_TRACE("registry \"" + registry + "\"");
    ASSERT_TRUE(LoadModule(registry));
    // Drops the description printed when there is an alias, so that both cases compare the unload
    // message alone.
    TakeOutput();
    ASSERT_TRUE(UnloadModule());
    EXPECT_EQ(TakeOutput(), Utf8(u8"\nTallymere卸载成功。"));
  }
}

// Never needs to run: the test is only about who owns the name zz.
void OtherApplicationsCommand() {}

// A name conflict must not make loading fail, and it costs the module only its alias. Comparing
// the command pointer, not just the name, shows that the first owner was neither replaced while
// loading nor removed while unloading.
TEST_F(ModuleLoadTest, AliasNameTakenByAnotherApplicationStaysWithIt) {
  ASSERT_EQ(acedRegCmds->addCommand(L"OTHER_APP", L"OTHERZZ", L"zz", ACRX_CMD_MODAL,
                                    &OtherApplicationsCommand),
            Acad::eOk);
  AcEdCommand* owner = acedRegCmds->lookupCmd(L"zz", false);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(LoadModule(Registry("tools zz")));
  EXPECT_EQ(acedRegCmds->lookupCmd(L"zz", false), owner);
  EXPECT_NE(acedRegCmds->lookupCmd(L"qix_tm", false), nullptr);
  ASSERT_TRUE(UnloadModule());
  EXPECT_EQ(acedRegCmds->lookupCmd(L"zz", false), owner);
  // Unloading the module leaves this command in place, so the test takes away what it added.
  acedRegCmds->removeCmd(L"OTHER_APP", L"OTHERZZ");
}

// Whether the module's file is mapped into the process.
bool ModuleMapped() {
  // On Linux this lists the process's mappings with their file paths, so a library that is still
  // loaded shows up by its file name.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("Tallymere v80.arx") != std::string::npos) return true;
  }
  return false;
}

TEST_F(ModuleLoadTest, UnloadTakesTheModuleOutOfTheProcess) {
  ASSERT_TRUE(LoadModule());
  // Without this check, a file name that never matched would let the final expectation pass
  // without proving anything.
  ASSERT_TRUE(ModuleMapped());
  ASSERT_TRUE(UnloadModule());
  // Only then have its static objects been destroyed, the settings manager among them.
  EXPECT_FALSE(ModuleMapped());
}

TEST_F(ModuleLoadTest, ClosingDrawingsAfterUnloadReachesNoModuleCode) {
  ASSERT_TRUE(LoadModule());
  // The palette creates the drawing's settings record in the module's data manager.
  ASSERT_TRUE(WithPalette([](cad::ui::DialogDriver&) {}));
  // The palette is opened again after the second drawing is made, so that the closes below do not
  // concern just a single settings record.
  m_documents.NewDrawing();
  ASSERT_TRUE(WithPalette([](cad::ui::DialogDriver&) {}));
  ASSERT_TRUE(UnloadModule());
  // The manager unregistered itself: closing drawings now calls nothing of the module.
  m_documents.CloseDrawing(m_documents.At(0));
  m_documents.CloseDrawing(m_documents.At(0));
  EXPECT_EQ(m_documents.Count(), 1u);
}

}  // namespace
