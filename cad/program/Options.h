// The program's command-line options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cad::program {

struct Options {
  std::string script;    // --script FILE: run FILE instead of reading the terminal
  std::string drawing;   // DRAWING: the drawing to open first
  std::string registry;  // --registry FILE: the application registry
  std::string
      module;  // --module FILE: the calculator module, instead of the one beside the program
  bool noModule = false;  // --no-module
  bool gui = false;       // --gui: the desktop window instead of the terminal
  bool terminal = false;  // --terminal: the terminal, also where a window could open
  bool help = false;      // --help
};

// Parses the arguments after the program name. Options may come in any order, written
// "--name VALUE" or "--name=VALUE"; "--" ends the options. nullopt and a message for an
// unknown option, a missing value, an option given twice, a second drawing, --module
// together with --no-module, or --gui together with --terminal or --script.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);

// The usage text of --help.
std::string UsageText();

}  // namespace cad::program
