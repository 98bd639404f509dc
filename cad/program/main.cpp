// tallymere: the stand-in CAD host's program. Reads commands from the terminal or a
// script, with the calculator module loaded from beside the program.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cad/commands/CommandLine.h"
#include "cad/commands/FileCommands.h"
#include "cad/docs/DocumentManager.h"
#include "cad/editor/CaretForm.h"
#include "cad/editor/Console.h"
#include "cad/modules/AppRegistry.h"
#include "cad/modules/ModuleLoader.h"
#include "cad/program/Banner.h"
#include "cad/program/HostCommandTable.h"
#include "cad/program/Options.h"
#include "cad/win/Utf8.h"
#ifdef TALLYMERE_DESKTOP
#include "cad/gui/Desktop.h"
#endif

namespace {

constexpr const char* kModuleFileName = "Tallymere v80.arx";

// The folder holding the running program; empty when the system does not say.
std::filesystem::path ProgramFolder() {
  std::error_code code;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::filesystem::path() : program.parent_path();
}

#ifdef TALLYMERE_DESKTOP
using DesktopHandle = std::unique_ptr<cad::gui::Desktop, void (*)(cad::gui::Desktop*)>;

// The window's library, from beside the program, is loaded only for a desktop run: Qt and
// the dozens of libraries it needs would add more than ten milliseconds to every run, a
// script's too. It stays loaded until the program ends.
DesktopHandle OpenDesktop(char* programName, std::string* why) {
  DesktopHandle none(nullptr, nullptr);
  const std::string path = (ProgramFolder() / TALLYMERE_DESKTOP_LIBRARY).string();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    *why = error != nullptr ? error : "its library cannot be loaded";
    return none;
  }
  auto* open =
      reinterpret_cast<decltype(&TallymereOpenDesktop)>(dlsym(library, "TallymereOpenDesktop"));
  auto* close =
      reinterpret_cast<decltype(&TallymereCloseDesktop)>(dlsym(library, "TallymereCloseDesktop"));
  if (open == nullptr || close == nullptr) {
    *why = path + " is not the window's library";
    return none;
  }
  return DesktopHandle(open(programName, why), close);
}
#endif

std::wstring Wide(const std::string& utf8) {
  return cad::win::DecodeUtf8Or(utf8, L"(name not in UTF-8)");
}

int Run(const cad::program::Options& options, char** argv) {
  // Before any module loads, so that a module's command cannot take a host command's name.
  cad::program::RegisterHostCommands();
  cad::editor::Console& console = cad::editor::TheConsole();

  if (!options.registry.empty()) {
    std::string error;
    std::optional<cad::modules::AppRegistry> registry =
        cad::modules::AppRegistry::Load(options.registry, error);
    if (!registry) {
      std::cerr << "tallymere: " << cad::editor::CaretFormUtf8(error) << "\n";
      return 2;
    }
    cad::modules::SetCurrentRegistry(std::move(*registry));
  }
  if (!options.script.empty()) {
    std::string error;
    std::unique_ptr<cad::editor::InputSource> script =
        cad::editor::OpenScriptFile(options.script, &error);
    if (script == nullptr) {
      std::cerr << "tallymere: " << cad::editor::CaretFormUtf8(error) << "\n";
      return 2;
    }
    console.SetSource(std::move(script));
  }

  // The window outlives the drawings and modules: their farewells go to its transcript.
#ifdef TALLYMERE_DESKTOP
  DesktopHandle desktop(nullptr, nullptr);
  if (options.gui) {
    std::string why;
    desktop = OpenDesktop(argv[0], &why);
    if (!desktop)
      std::cerr << "tallymere: the window cannot open (" << why << "); using the terminal\n";
    else
      cad::commands::MakeEntitiesAtLoad(true);
  }
#else
  (void)argv;
  if (options.gui)
    std::cerr << "tallymere: this build has no window (Qt 6 was missing); using the terminal\n";
#endif

  // The document manager outlives the loader: a module's static objects unregister
  // from it when the module is unloaded.
  cad::docs::DocumentManager documents;
  cad::modules::ModuleLoader loader;

  if (!options.drawing.empty()) {
    std::string error;
    if (documents.OpenDrawing(Wide(options.drawing), error) == nullptr) {
      console.PrintError(L"tallymere: cannot open " + Wide(options.drawing) + L": " + Wide(error));
      // A script written for that drawing must not run against another one.
      if (!console.IsInteractive()) return 1;
      console.MarkFailed();
    }
  }
  if (documents.Count() == 0) documents.NewDrawing();

  bool moduleLoaded = false;
  if (!options.noModule) {
    // Never from the working directory: the module beside the program, or the one named.
    const bool named = !options.module.empty();
    const std::string path = named ? options.module : (ProgramFolder() / kModuleFileName).string();
    std::error_code code;
    if (named || std::filesystem::exists(path, code)) {
      std::string message;
      moduleLoaded = loader.Load(path, message);
      if (!moduleLoaded) {
        console.PrintError(L"tallymere: " + Wide(message));
        console.MarkFailed();
      }
    }
  }

  // Scripts keep their transcripts as they were: only a person is greeted.
  if (console.IsInteractive() && documents.Current() != nullptr) {
    console.PrintLine(cad::program::Banner(*documents.Current(), moduleLoaded));
  }
  const int status = cad::commands::RunCommandLine();
  // As a CAD host quits: the drawings close (the modules hear of each), then the
  // modules are unloaded.
  documents.CloseAllAtExit();
  loader.UnloadAll();
  // A module's farewell may end without a line break.
  console.EndLine();
  return std::max(status, console.ExitStatus());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  const std::optional<cad::program::Options> options = cad::program::ParseOptions(arguments, error);
  if (!options) {
    std::cerr << "tallymere: " << cad::editor::CaretFormUtf8(error) << "\n"
              << "Try tallymere --help.\n";
    return 2;
  }
  if (options->help) {
    std::cout << cad::program::UsageText();
    return 0;
  }
  const int status = Run(*options, argv);
  std::cout.flush();
  return status;
}
