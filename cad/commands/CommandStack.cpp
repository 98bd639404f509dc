/*
 * Keeps the registered commands in named groups and finds them by the name typed. Module commands
 * arrive through addCommand and the host's own through AddHostCommand; both end in Add, which
 * checks the names against the whole stack before it stores anything. Lookups walk m_groups from
 * the back, so the group created last is searched first. The stack owns its Command objects, and a
 * pointer it hands out holds until that command is removed.
 */
#include "cad/commands/CommandStack.h"

#include <algorithm>
#include <cwctype>

namespace cad::commands {
namespace {

// Folds case one wchar_t at a time; the size test comes first because std::equal reads as many
// characters of b as a has.
bool SameName(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
         });
}

// A name the command line can take: not empty, no blank or control character.
bool IsCommandName(const std::wstring& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](wchar_t c) {
    return std::iswspace(static_cast<wint_t>(c)) || std::iswcntrl(static_cast<wint_t>(c));
  });
}

// Null becomes an empty name, which Add rejects and which matches no stored group or command.
std::wstring Text(const ACHAR* text) {
  return text != nullptr ? std::wstring(text) : std::wstring();
}

}  // namespace

Command::Command(std::wstring group, std::wstring global, std::wstring local, Adesk::Int32 flags,
                 AcRxFunctionPtr function, AcEdUIContext* uiContext, int functionCode,
                 HINSTANCE resourceHandle, std::string summary)
    : m_group(std::move(group)),
      m_global(std::move(global)),
      m_local(std::move(local)),
      m_flags(flags),
      m_function(function),
      m_uiContext(uiContext),
      m_functionCode(functionCode),
      m_resourceHandle(resourceHandle),
      m_summary(std::move(summary)) {}

// A null or empty global name ends in eInvalidInput from Add. *cmdPtrRet stays null on failure; on
// success it points to a command the stack still owns.
Acad::ErrorStatus CommandStack::addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName,
                                           const ACHAR* cmdLocalName, Adesk::Int32 commandFlags,
                                           AcRxFunctionPtr functionAddr, AcEdUIContext* UIContext,
                                           int fcode, HINSTANCE hResourceHandle,
                                           AcEdCommand** cmdPtrRet) {
  if (cmdPtrRet != nullptr) *cmdPtrRet = nullptr;
  // A command registered without a local name is typed by its global name.
  const ACHAR* local = cmdLocalName != nullptr && *cmdLocalName != 0 ? cmdLocalName : cmdGlobalName;
  Command* added = nullptr;
  const Acad::ErrorStatus status =
      Add(Command(Text(cmdGroupName), Text(cmdGlobalName), Text(local), commandFlags, functionAddr,
                  UIContext, fcode, hResourceHandle, ""),
          added);
  if (cmdPtrRet != nullptr) *cmdPtrRet = added;
  return status;
}

Acad::ErrorStatus CommandStack::Add(Command command, Command*& added) {
  added = nullptr;
  const std::wstring group = command.groupName();
  const std::wstring global = command.globalName();
  const std::wstring local = command.localName();
  if (!IsCommandName(group) || !IsCommandName(global) || !IsCommandName(local) ||
      command.functionAddr() == nullptr) {
    return Acad::eInvalidInput;
  }
  // Global and local names share one space over all groups: after LINE with the local name LINIE,
  // a new command using either word in either role gets eDuplicateKey.
  for (const Group& existing : m_groups) {
    for (const auto& other : existing.commands) {
      for (const std::wstring* name : {&global, &local}) {
        if (SameName(*name, other->globalName()) || SameName(*name, other->localName())) {
          return Acad::eDuplicateKey;
        }
      }
    }
  }
  // Looked up only after the checks, so a refused command leaves no empty group behind.
  Group* target = FindGroup(group);
  if (target == nullptr) {
    m_groups.push_back(Group{group, {}});
    target = &m_groups.back();
  }
  // Held by unique_ptr so that the address returned in added survives growth of either vector.
  target->commands.push_back(std::make_unique<Command>(std::move(command)));
  added = target->commands.back().get();
  return Acad::eOk;
}

// Matches the global name only, inside the named group. The Command is destroyed, so pointers to
// it from Find, All or lookupCmd must not be used afterwards.
Acad::ErrorStatus CommandStack::removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName) {
  Group* group = FindGroup(Text(cmdGroupName));
  if (group == nullptr) return Acad::eKeyNotFound;
  const std::wstring global = Text(cmdGlobalName);
  const auto found =
      std::find_if(group->commands.begin(), group->commands.end(),
                   [&](const auto& command) { return SameName(command->globalName(), global); });
  if (found == group->commands.end()) return Acad::eKeyNotFound;
  group->commands.erase(found);
  DropEmptyGroups();
  return Acad::eOk;
}

Acad::ErrorStatus CommandStack::removeGroup(const ACHAR* groupName) {
  Group* group = FindGroup(Text(groupName));
  if (group == nullptr) return Acad::eKeyNotFound;
  group->commands.clear();
  DropEmptyGroups();
  return Acad::eOk;
}

// Tests one kind of name, chosen by globalFlag, and takes no "_" prefix; Find accepts all three
// forms.
AcEdCommand* CommandStack::lookupCmd(const ACHAR* cmdName, bool globalFlag) {
  const std::wstring name = Text(cmdName);
  for (auto group = m_groups.rbegin(); group != m_groups.rend(); ++group) {
    for (const auto& command : group->commands) {
      if (SameName(name, globalFlag ? command->globalName() : command->localName()))
        return command.get();
    }
  }
  return nullptr;
}

Acad::ErrorStatus CommandStack::AddHostCommand(const std::wstring& name, Adesk::Int32 flags,
                                               AcRxFunctionPtr function, std::string summary) {
  Command* added = nullptr;
  return Add(
      Command(kHostGroup, name, name, flags, function, nullptr, -1, nullptr, std::move(summary)),
      added);
}

Command* CommandStack::Find(const std::wstring& typed) const {
  for (auto group = m_groups.rbegin(); group != m_groups.rend(); ++group) {
    for (const auto& command : group->commands) {
      // Typed _LINE fits a global name LINE by its tail; a lone "_" is not stripped, as nothing
      // would be left to compare.
      const std::wstring global = command->globalName();
      if (SameName(typed, command->localName()) || SameName(typed, global) ||
          (typed.size() > 1 && typed[0] == L'_' && SameName(typed.substr(1), global))) {
        return command.get();
      }
    }
  }
  return nullptr;
}

std::vector<const Command*> CommandStack::All() const {
  std::vector<const Command*> all;
  for (auto group = m_groups.rbegin(); group != m_groups.rend(); ++group) {
    for (const auto& command : group->commands) all.push_back(command.get());
  }
  return all;
}

CommandStack::Group* CommandStack::FindGroup(const std::wstring& name) {
  for (Group& group : m_groups) {
    if (SameName(group.name, name)) return &group;
  }
  return nullptr;
}

// A group registered again after this is appended anew, so it moves to the front of the search
// order.
void CommandStack::DropEmptyGroups() {
  std::erase_if(m_groups, [](const Group& group) { return group.commands.empty(); });
}

// Built on the first call, so registration from another file's static initialisers finds it ready.
CommandStack& Commands() {
  static CommandStack stack;
  return stack;
}

}  // namespace cad::commands

AcEdCommandStack* acedRegCmdsInstance() { return &cad::commands::Commands(); }
