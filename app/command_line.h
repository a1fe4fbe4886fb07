// The command line: switches in the Windows tool's form (/a) and in the
// Linux form (-a), "--" to end them, and the file to work on.
#ifndef QUILLOVAR_APP_COMMAND_LINE_H_
#define QUILLOVAR_APP_COMMAND_LINE_H_

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"

namespace quillovar {

// One switch. Both forms mean the same and ignore letter case.
struct Switch {
  std::string_view slash;  // "/a"; empty for a switch without that form
  std::string_view dash;   // "-a"
  bool Settings::*flag;    // what it turns on
  std::string_view help;   // what it does, in Italian, for --help; "\n"
                           // between lines
};

// Every switch, in the order --help lists them.
std::span<const Switch> Switches();

// What the command line asks for.
struct CommandLine {
  Settings switches;
  std::string file;  // the first argument naming an existing file
  // Every argument but the switches and the "--" that ends them, in order.
  std::vector<std::string> others;
  // How many of others stand before that "--" (all of them without one).
  size_t others_before_end = 0;

  // The first argument that is not a switch, for the not-found line.
  std::string FirstName() const { return others.empty() ? "" : others[0]; }
};

// Switches in any order; the first "--" ends them, so that every later
// argument is a name, whatever it looks like ("-r" included). The first
// argument naming an existing file is the file.
CommandLine ScanArguments(int argc, char** argv);

// True when the command line holds, besides switches, only one of names,
// before any "--", and no file has that name: "--help" asks for help
// unless a file has that name.
bool AsksFor(const CommandLine& line,
             std::initializer_list<std::string_view> names);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_COMMAND_LINE_H_
