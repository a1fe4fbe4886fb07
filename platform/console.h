// The program's voice: message lines on standard output, the error report on
// standard error, and the one way to end a run with an exit code.
//
// Standard output is buffered (line by line on a terminal) and always flushed
// before an error report and at every exit, so that scripts reading both
// streams see the lines in the order they happened.
#ifndef QUILLOVAR_PLATFORM_CONSOLE_H_
#define QUILLOVAR_PLATFORM_CONSOLE_H_

#include <string_view>

#include "text/error.h"

namespace quillovar {

// Writes text and an LF. Throws Error EInOutError when standard output
// cannot take it (closed, full disk).
void WriteLine(std::string_view text);

// Writes text and an LF on standard error, at once: a warning that a run
// goes on after. A warning that cannot be written is dropped.
void WriteWarning(std::string_view text);

// Flushes standard output and ends the process with code, at once: no
// destructor or pending step runs. If the flush fails, the error report is
// written instead and the code is 1.
[[noreturn]] void EndRun(int code);

// Flushes standard output (a failure there is dropped: the report matters
// more), writes the report of error to standard error:
//   Exception <kind> in module quillovar at 00000000.
//   <message, with a full stop added unless it has one>
//   <empty line>
// and ends the process with code 1.
[[noreturn]] void EndRunWithReport(const Error& error);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_CONSOLE_H_
