// The host's command stack: every command the command line knows, the host's own
// (group "ACAD") and those modules register, in groups searched newest first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cad/sdk/AcEd.h"

namespace cad::commands {

// One registered command. Host commands carry a one-line summary for HELP.
class Command final : public AcEdCommand {
 public:
  Command(std::wstring group, std::wstring global, std::wstring local, Adesk::Int32 flags,
          AcRxFunctionPtr function, AcEdUIContext* uiContext, int functionCode,
          HINSTANCE resourceHandle, std::string summary);

  AcRxFunctionPtr functionAddr() const override { return m_function; }
  Adesk::Int32 commandFlags() const override { return m_flags; }
  int functionCode() const override { return m_functionCode; }
  HINSTANCE resourceHandle() const override { return m_resourceHandle; }
  AcEdUIContext* UIContext() const override { return m_uiContext; }
  const ACHAR* globalName() const override { return m_global.c_str(); }
  const ACHAR* localName() const override { return m_local.c_str(); }
  const ACHAR* groupName() const override { return m_group.c_str(); }

  bool IsTransparent() const { return (m_flags & ACRX_CMD_TRANSPARENT) != 0; }
  // UTF-8; empty for a module's command.
  const std::string& Summary() const { return m_summary; }

 private:
  std::wstring m_group;
  std::wstring m_global;
  std::wstring m_local;
  Adesk::Int32 m_flags;
  AcRxFunctionPtr m_function;
  AcEdUIContext* m_uiContext;
  int m_functionCode;
  HINSTANCE m_resourceHandle;
  std::string m_summary;
};

class CommandStack final : public AcEdCommandStack {
 public:
  // The group of the host's own commands.
  static constexpr const wchar_t* kHostGroup = L"ACAD";

  Acad::ErrorStatus addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName,
                               const ACHAR* cmdLocalName, Adesk::Int32 commandFlags,
                               AcRxFunctionPtr functionAddr, AcEdUIContext* UIContext = nullptr,
                               int fcode = -1, HINSTANCE hResourceHandle = nullptr,
                               AcEdCommand** cmdPtrRet = nullptr) override;
  Acad::ErrorStatus removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName) override;
  Acad::ErrorStatus removeGroup(const ACHAR* groupName) override;
  AcEdCommand* lookupCmd(const ACHAR* cmdName, bool globalFlag) override;

  // Adds a host command (group ACAD, global and local name alike) with its summary.
  Acad::ErrorStatus AddHostCommand(const std::wstring& name, Adesk::Int32 flags,
                                   AcRxFunctionPtr function, std::string summary);

  // The command a user's input names: its local name, its global name, or "_" and its
  // global name, case ignored, groups newest first. Null when none.
  Command* Find(const std::wstring& typed) const;

  // Every command, groups newest first, each group in the order added.
  std::vector<const Command*> All() const;

  // Removes every command whose function satisfies the test; returns how many.
  template <class Test>
  int RemoveIf(Test test);

 private:
  struct Group {
    std::wstring name;
    std::vector<std::unique_ptr<Command>> commands;
  };
  Acad::ErrorStatus Add(Command command, Command*& added);
  Group* FindGroup(const std::wstring& name);
  void DropEmptyGroups();

  std::vector<Group> m_groups;  // newest last; searched from the back
};

// The host's one command stack (acedRegCmds).
CommandStack& Commands();

template <class Test>
int CommandStack::RemoveIf(Test test) {
  int removed = 0;
  for (Group& group : m_groups) {
    std::erase_if(group.commands, [&](const std::unique_ptr<Command>& command) {
      const bool drop = test(*command);
      removed += drop ? 1 : 0;
      return drop;
    });
  }
  DropEmptyGroups();
  return removed;
}

}  // namespace cad::commands
