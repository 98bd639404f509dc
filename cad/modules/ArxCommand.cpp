/*
 * Runs the ARX command as a dialogue on the command line: it asks for an option, then for a module
 * where one is needed, and hands the answer to the process's ModuleLoader. Prompts work in wide
 * characters and the loader in UTF-8, so text is converted each way. A cancelled or empty answer
 * ends the command quietly, while the loader's refusals are reported as errors.
 */
#include "cad/modules/ArxCommand.h"

#include <iterator>
#include <string>

#include "cad/commands/CommandLine.h"
#include "cad/editor/Console.h"
#include "cad/modules/ModuleLoader.h"
#include "cad/sdk/Ads.h"
#include "cad/win/Utf8.h"

namespace cad::modules {
namespace {

std::wstring Wide(const std::string& utf8) { return cad::win::DecodeUtf8Or(utf8); }

// Asks for a whole line (a path may hold blanks); false when cancelled, empty or too
// long (which is reported).
bool AskLine(const wchar_t* prompt, std::string& answer) {
  ACHAR text[4096] = {};
  const int status = acedGetString(1, prompt, text);
  if (status == RTINPUTTRUNCATED) {
    cad::commands::ReportError(L"The answer is longer than " +
                               std::to_wstring(std::size(text) - 1) + L" characters.");
    return false;
  }
  // Enter alone gives an empty string, which counts as giving up.
  if (status != RTNORM || text[0] == 0) return false;
  answer = cad::win::EncodeUtf8(text);
  return true;
}

void ListModules() {
  // Uses the loader without a null check, because RunArx has already returned when there is none.
  const std::vector<ModuleInfo> modules = Loader()->Modules();
  if (modules.empty()) {
    cad::commands::PrintLine(L"No modules are loaded.");
    return;
  }
  cad::commands::PrintLine(L"Loaded modules:");
  for (const ModuleInfo& module : modules) {
    std::wstring line = L"  " + Wide(module.name);
    if (module.locked) line += L"  (locked)";
    if (!module.mdiAware) line += L"  (not MDI aware)";
    line += L"  " + Wide(module.path);
    cad::commands::PrintLine(line);
  }
}

}  // namespace

void RunArx() {
  ModuleLoader* loader = Loader();
  if (loader == nullptr) {
    cad::commands::ReportError(L"This host runs without a module loader.");
    return;
  }
  // Sets the keywords for the very next input call, so no other prompt may come between this and
  // acedGetKword.
  acedInitGet(0, L"? Load Unload");
  ACHAR option[32] = {};
  if (acedGetKword(L"Enter an option [?/Load/Unload]: ", option) != RTNORM) return;
  const std::wstring chosen = option;
  if (chosen == L"?") {
    ListModules();
    return;
  }
  std::string answer;
  std::string message;
  if (chosen == L"Load") {
    if (!AskLine(L"Module file to load: ", answer)) return;
    if (!loader->Load(answer, message)) {
      cad::commands::ReportError(Wide(message));
      return;
    }
    cad::commands::PrintLine(L"Loaded " + Wide(answer) + L".");
    return;
  }
  // Load and ? have returned by now, so the option left is Unload.
  if (!AskLine(L"Module to unload: ", answer)) return;
  std::string notice;
  const bool unloaded = loader->Unload(answer, message, notice);
  // Printed ahead of the outcome, since a successful unload can also leave something to tell.
  if (!notice.empty()) cad::commands::PrintLine(Wide(notice));
  if (!unloaded) {
    cad::commands::ReportError(Wide(message));
    return;
  }
  cad::commands::PrintLine(L"Unloaded " + Wide(answer) + L".");
}

}  // namespace cad::modules
