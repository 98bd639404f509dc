// The command stack: registration rules, lookup by the names users type, removal.

#include <gtest/gtest.h>

#include <string>

#include "cad/commands/CommandStack.h"

namespace {

using cad::commands::CommandStack;

// Three functions that serve as identities: the tests compare their addresses to see which
// registration a lookup reached.
void First() {}
void Second() {}
void Third() {}

// Local and global names share one space across all groups, and case does not count: QIX_TM as a
// local name collides with the existing qix_tm, and so does qix_tm as a global name. An existing
// group may still gain commands, as the second row shows. Empty or null global names, an empty
// group, white space in a name and a null function are invalid input.
TEST(CommandStack, AddCommandRefusesTakenAndUntypeableNames) {
  struct Case {
    const wchar_t* group;
    const wchar_t* global;
    const wchar_t* local;
    AcRxFunctionPtr function;
    Acad::ErrorStatus expected;
  };
  // Each row runs against a stack already holding group APP: _main / qix_tm.
  const Case cases[] = {
      {L"OTHER", L"_split", L"qix_split", &Second, Acad::eOk},
      {L"APP", L"_split", L"qix_split", &Second, Acad::eOk},
      {L"OTHER", L"_main", L"other", &Second, Acad::eDuplicateKey},
      {L"OTHER", L"other", L"QIX_TM", &Second, Acad::eDuplicateKey},
      {L"OTHER", L"qix_tm", L"other", &Second, Acad::eDuplicateKey},
      {L"OTHER", L"other", L"_MAIN", &Second, Acad::eDuplicateKey},
      {L"APP", L"_main", L"qix_tm", &Second, Acad::eDuplicateKey},
      {L"OTHER", L"two words", L"x", &Second, Acad::eInvalidInput},
      {L"OTHER", L"", L"x", &Second, Acad::eInvalidInput},
      {L"OTHER", nullptr, L"x", &Second, Acad::eInvalidInput},
      {L"", L"x", L"x", &Second, Acad::eInvalidInput},
      {L"OTHER", L"x", L"x", nullptr, Acad::eInvalidInput},
      {L"OTHER", L"x", L"tab\tname", &Second, Acad::eInvalidInput},
  };
  for (const Case& test : cases) {
    // A new stack for each row, so that a name accepted in one row cannot make a later one a
    // duplicate.
    CommandStack stack;
    ASSERT_EQ(stack.addCommand(L"APP", L"_main", L"qix_tm", ACRX_CMD_TRANSPARENT, &First),
              Acad::eOk);
    // Not null beforehand, so that a refusal must clear it.
    AcEdCommand* added = stack.lookupCmd(L"_main", true);
    const Acad::ErrorStatus status = stack.addCommand(test.group, test.global, test.local, 0,
                                                      test.function, nullptr, -1, nullptr, &added);
    SCOPED_TRACE(std::wstring(L"group ") + test.group + L" global " +
                 (test.global ? test.global : L"(null)") + L" local " + test.local);
    EXPECT_EQ(status, test.expected);
    EXPECT_EQ(added != nullptr, test.expected == Acad::eOk);
    // A refused registration leaves the name with its owner.
    ASSERT_NE(stack.Find(L"qix_tm"), nullptr);
    // Finding some command is not enough: had the refused row replaced the owner, this would give
    // Second.
    EXPECT_EQ(stack.Find(L"qix_tm")->functionAddr(), &First);
  }
}

// A typed name matches a local or global name as it stands, or a global name after one leading
// underscore is dropped. So __main reaches _main and _SPLIT reaches Split, while main finds
// nothing because an underscore is never added. Partial names, a trailing space and a leading
// apostrophe do not match either; the stack leaves trimming to its caller.
TEST(CommandStack, FindTakesLocalGlobalAndUnderscoredGlobalNamesInAnyCase) {
  CommandStack stack;
  ASSERT_EQ(stack.addCommand(L"QIX_TM", L"_main", L"qix_tm", 1, &First), Acad::eOk);
  ASSERT_EQ(stack.addCommand(L"QIX_TM", L"Split", L"qix_Split", 1, &Second), Acad::eOk);
  ASSERT_EQ(stack.AddHostCommand(L"LINE", 0, &Third, "Draws lines"), Acad::eOk);
  struct Case {
    const wchar_t* typed;
    AcRxFunctionPtr expected;  // null: nothing found
  };
  const Case cases[] = {
      {L"qix_tm", &First}, {L"QIX_TM", &First},     {L"_main", &First},    {L"__main", &First},
      {L"main", nullptr},  {L"qix_split", &Second}, {L"split", &Second},   {L"_SPLIT", &Second},
      {L"line", &Third},   {L"_line", &Third},      {L"LIN", nullptr},     {L"", nullptr},
      {L"_", nullptr},     {L"qix_tm ", nullptr},   {L"'qix_tm", nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::wstring(L"typed \"") + test.typed + L"\"");
    const cad::commands::Command* found = stack.Find(test.typed);
    EXPECT_EQ(found != nullptr ? found->functionAddr() : nullptr, test.expected);
  }
  EXPECT_EQ(stack.Find(L"line")->Summary(), "Draws lines");
  // The flag 1 given at registration makes qix_tm transparent, and the 0 given to LINE does not.
  EXPECT_TRUE(stack.Find(L"qix_tm")->IsTransparent());
  EXPECT_FALSE(stack.Find(L"line")->IsTransparent());
}

// Null and empty local names are treated alike. Lookup ignores case, yet localName returns the
// spelling that was registered.
TEST(CommandStack, MissingLocalNameMeansTheGlobalName) {
  CommandStack stack;
  ASSERT_EQ(stack.addCommand(L"G", L"ONLYGLOBAL", nullptr, 0, &First), Acad::eOk);
  ASSERT_EQ(stack.addCommand(L"G", L"EMPTYLOCAL", L"", 0, &Second), Acad::eOk);
  ASSERT_NE(stack.Find(L"onlyglobal"), nullptr);
  EXPECT_STREQ(stack.Find(L"onlyglobal")->localName(), L"ONLYGLOBAL");
  EXPECT_STREQ(stack.Find(L"emptylocal")->localName(), L"EMPTYLOCAL");
}

TEST(CommandStack, RemovalByGroupAndGlobalName) {
  CommandStack stack;
  ASSERT_EQ(stack.addCommand(L"A", L"_one", L"one", 0, &First), Acad::eOk);
  ASSERT_EQ(stack.addCommand(L"A", L"_two", L"two", 0, &Second), Acad::eOk);
  ASSERT_EQ(stack.addCommand(L"B", L"_three", L"three", 0, &Third), Acad::eOk);

  // Removal needs the right group together with the global name. The three refusals come first so
  // that the lookup after them can show that a failed removal changes nothing.
  EXPECT_EQ(stack.removeCmd(L"B", L"_one"), Acad::eKeyNotFound);  // wrong group
  EXPECT_EQ(stack.removeCmd(L"A", L"one"), Acad::eKeyNotFound);   // a local name
  EXPECT_EQ(stack.removeCmd(L"C", L"_one"), Acad::eKeyNotFound);
  EXPECT_NE(stack.Find(L"one"), nullptr);

  // Both the group and the global name are matched without regard to case.
  EXPECT_EQ(stack.removeCmd(L"a", L"_ONE"), Acad::eOk);
  EXPECT_EQ(stack.Find(L"one"), nullptr);
  EXPECT_NE(stack.Find(L"two"), nullptr);
  EXPECT_EQ(stack.removeCmd(L"A", L"_one"), Acad::eKeyNotFound);
  // The freed name can be registered again, by anyone.
  EXPECT_EQ(stack.addCommand(L"B", L"_one", L"one", 0, &Third), Acad::eOk);

  // Group B now holds _three and the newly registered _one, so one call has to take away both.
  EXPECT_EQ(stack.removeGroup(L"B"), Acad::eOk);
  EXPECT_EQ(stack.Find(L"one"), nullptr);
  EXPECT_EQ(stack.Find(L"three"), nullptr);
  // A group that is gone counts as unknown, so removing it twice is reported rather than ignored.
  EXPECT_EQ(stack.removeGroup(L"B"), Acad::eKeyNotFound);
  ASSERT_EQ(stack.All().size(), 1u);
  EXPECT_STREQ(stack.All()[0]->localName(), L"two");
}

// The order is by group first: NEW comes before OLD because it was created later. Within a group,
// commands keep their order of registration. Adding _c to OLD last therefore does not move that
// group forward, and the list reads b, a, c.
TEST(CommandStack, GroupsAreListedNewestFirstAndLookupFindsTheCommandItself) {
  CommandStack stack;
  ASSERT_EQ(stack.addCommand(L"OLD", L"_a", L"a", 0, &First), Acad::eOk);
  ASSERT_EQ(stack.addCommand(L"NEW", L"_b", L"b", 0, &Second), Acad::eOk);
  ASSERT_EQ(stack.addCommand(L"OLD", L"_c", L"c", 0, &Third), Acad::eOk);
  const auto all = stack.All();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_STREQ(all[0]->localName(), L"b");
  EXPECT_STREQ(all[1]->localName(), L"a");
  EXPECT_STREQ(all[2]->localName(), L"c");

  // The flag chooses which name is searched: true for the global name, false for the local one.
  // Unlike Find, lookupCmd does not try the other kind, so c as a global name gives null. The
  // pointers must equal those from All, which shows that no copies are handed out.
  EXPECT_EQ(stack.lookupCmd(L"_c", true), all[2]);
  EXPECT_EQ(stack.lookupCmd(L"C", false), all[2]);
  EXPECT_EQ(stack.lookupCmd(L"c", true), nullptr);
  EXPECT_STREQ(stack.lookupCmd(L"b", false)->groupName(), L"NEW");
}

TEST(CommandStack, RemoveIfDropsMatchingCommandsAndEmptyGroups) {
  CommandStack stack;
  ASSERT_EQ(stack.addCommand(L"A", L"_one", L"one", 0, &First), Acad::eOk);
  ASSERT_EQ(stack.addCommand(L"B", L"_two", L"two", 0, &First), Acad::eOk);
  ASSERT_EQ(stack.addCommand(L"B", L"_three", L"three", 0, &Second), Acad::eOk);
  const int removed =
      stack.RemoveIf([](const cad::commands::Command& c) { return c.functionAddr() == &First; });
  // The count covers all groups: one command from A and one from B.
  EXPECT_EQ(removed, 2);
  ASSERT_EQ(stack.All().size(), 1u);
  EXPECT_STREQ(stack.All()[0]->localName(), L"three");
  // Losing its last command removed group A as well, so there is nothing left to remove by that
  // name.
  EXPECT_EQ(stack.removeGroup(L"A"), Acad::eKeyNotFound);
}

}  // namespace
