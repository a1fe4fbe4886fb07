// What the program says about itself: the full help and the version line.
#ifndef QUILLOVAR_APP_HELP_H_
#define QUILLOVAR_APP_HELP_H_

#include <string>
#include <string_view>

namespace quillovar {

// Writes the full help, in Italian, on standard output: how to call the
// program, every switch in both forms, "--", --help and --version, the
// exit codes, where the settings file is looked for and which one this run
// would read (or that none exists), and where the manual page is.
// program_line is the program's name and version ("Quillovar 1.4"). Throws
// Error EInOutError when standard output cannot take it.
void WriteHelp(std::string_view program_line);

// The --version line: program_line with the libcrypto and Expat the program
// runs with, and the libxslt and libxml2 that the view would load, named
// without loading them.
std::string VersionLine(std::string_view program_line);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_HELP_H_
