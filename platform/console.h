// The program's voice: message lines on standard output, the error report on
// standard error, and the one way to end a run with an exit code.
//
// Standard output is buffered (line by line on a terminal) and always flushed
// before an error report and at every exit, so that scripts reading both
// streams see the lines in the order they happened.
#ifndef QUILLOVAR_PLATFORM_CONSOLE_H_
#define QUILLOVAR_PLATFORM_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "text/error.h"

namespace quillovar {

// Writes text and an LF. Throws Error EInOutError when standard output
// cannot take it (closed, full disk). After SendLinesTo, appends text to
// its list instead, and never throws.
void WriteLine(std::string_view text);

// From now on message lines go into *lines, which must outlive the run,
// instead of standard output: a run that writes a record for scripts
// (--json) writes nothing else there.
void SendLinesTo(std::vector<std::string>* lines);

// Writes what is buffered. Throws Error EInOutError when standard output
// cannot take it.
void FlushLines();

// Writes text to standard output with one write, after what is buffered:
// a record that runs writing to one file at once must not interleave.
// Throws Error EInOutError when standard output cannot take it.
void WriteAtOnce(std::string_view text);

// Writes text and an LF on standard error, at once: a warning that a run
// goes on after. A warning that cannot be written is dropped.
void WriteWarning(std::string_view text);

// Flushes standard output and ends the process with code, at once: no
// destructor or pending step runs. If the flush fails, the error report is
// written instead and the code is 1.
[[noreturn]] void EndRun(int code);

// Writes the report of error to standard error:
//   Exception <kind> in module quillovar at 00000000.
//   <message, with a full stop added unless it has one>
//   <empty line>
// A report that cannot be written is dropped: there is nowhere left to say
// so.
void WriteReport(const Error& error);

// Flushes standard output (a failure there is dropped: the report matters
// more), writes the report of error (WriteReport) and ends the process with
// code 1.
[[noreturn]] void EndRunWithReport(const Error& error);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_CONSOLE_H_
