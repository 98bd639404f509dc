/*
 * Turns the argument list into an Options value in one pass from left to right, then checks the
 * combinations that exclude each other, so their order on the command line does not matter. Two
 * tables of member pointers say which field each option fills, which keeps the loop free of code
 * for single options. The first problem found sets the message and ends the parse with nullopt.
 */
#include "cad/program/Options.h"

namespace cad::program {
namespace {

// The options that take a value, and where each goes.
struct ValueOption {
  const char* name;
  // A pointer to member, so that one loop can store into whichever string field the matching row
  // names.
  std::string Options::*field;
};
constexpr ValueOption kValueOptions[] = {
    {"--script", &Options::script},
    {"--registry", &Options::registry},
    {"--module", &Options::module},
};

struct FlagOption {
  const char* name;
  bool Options::*field;
};
// Both spellings of help set the same field. Repeats are tracked by spelling, so "-h --help"
// passes while "-h -h" is refused.
constexpr FlagOption kFlagOptions[] = {
    {"--no-module", &Options::noModule},
    {"--gui", &Options::gui},
    {"--terminal", &Options::terminal},
    {"--help", &Options::help},
    {"-h", &Options::help},
};

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  std::vector<std::string> seen;
  bool optionsEnded = false;
  // Records an option name, or sets the error and returns false when it was seen before. Value
  // options and flags share the list.
  auto once = [&](const std::string& name) {
    for (const std::string& earlier : seen) {
      if (earlier == name) {
        error = "option " + name + " is given twice";
        return false;
      }
    }
    seen.push_back(name);
    return true;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only the first "--" is a marker; a later one is taken as the drawing's name.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // An empty argument must be caught before its first character is tested; it goes on to the
    // empty name error below.
    if (optionsEnded || argument.empty() || argument[0] != '-') {
      if (!options.drawing.empty()) {
        error = "only one drawing can be given (" + options.drawing + ", " + argument + ")";
        return std::nullopt;
      }
      if (argument.empty()) {
        error = "the drawing's name is empty";
        return std::nullopt;
      }
      options.drawing = argument;
      continue;
    }
    const std::size_t equals = argument.find('=');
    // Without '=' the position is npos and substr yields the whole argument. "--script=a=b" splits
    // at the first '=' into "--script" and "a=b".
    const std::string name = argument.substr(0, equals);
    bool known = false;
    for (const ValueOption& option : kValueOptions) {
      if (name != option.name) continue;
      known = true;
      if (!once(name)) return std::nullopt;
      std::string value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // Advances the loop's own index, so the value is not parsed again as an argument. It is
        // taken as it stands, even when it begins with '-'.
        value = arguments[++i];
      } else {
        error = "option " + name + " needs a file";
        return std::nullopt;
      }
      // Catches both "--script=" and a separate empty argument; an empty field therefore means the
      // option was not given.
      if (value.empty()) {
        error = "option " + name + " needs a file";
        return std::nullopt;
      }
      options.*(option.field) = value;
    }
    for (const FlagOption& option : kFlagOptions) {
      // Compares the whole argument, not the part before '=', so "--gui=1" matches no flag and
      // ends as an unknown option.
      if (argument != option.name) continue;
      known = true;
      if (!once(name)) return std::nullopt;
      options.*(option.field) = true;
    }
    if (!known) {
      error = "unknown option " + argument;
      return std::nullopt;
    }
  }
  if (options.noModule && !options.module.empty()) {
    error = "--module and --no-module exclude each other";
    return std::nullopt;
  }
  // --terminal together with --script is accepted. When --gui meets both, the message names
  // --terminal.
  if (options.gui && (options.terminal || !options.script.empty())) {
    error = options.terminal ? "--gui and --terminal exclude each other"
                             : "--gui and --script exclude each other";
    return std::nullopt;
  }
  return options;
}

std::string UsageText() {
  return "Usage: tallymere [OPTIONS] [DRAWING]\n"
         "       tallymere --script FILE [OPTIONS] [DRAWING]\n"
         "       tallymere --gui [OPTIONS] [DRAWING]\n"
         "\n"
         "A CAD command line for DXF drawings that runs the Tallymere calculator module.\n"
         "Without --script the commands are read from the terminal.\n"
         "\n"
         "Options:\n"
         "  --script FILE    run the commands of FILE (UTF-8, one input per line) and end\n"
         "  --registry FILE  the application registry (see README)\n"
         "  --module FILE    load the calculator module from FILE instead of from beside\n"
         "                   the program\n"
         "  --no-module      do not load the calculator module\n"
         "  --gui            open the desktop window (falls back to the terminal, with a\n"
         "                   notice, when no window can open)\n"
         "  --terminal       read the commands from the terminal (the default)\n"
         "  --help           show this text\n"
         "\n"
         "Exit status: 0 when the run ended at the command prompt without an error; 1 when a\n"
         "script line could not be taken or a command reported an error; 2 for bad options\n"
         "or a script or registry that cannot be read.\n";
}

}  // namespace cad::program
