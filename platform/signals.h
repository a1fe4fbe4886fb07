// Every signal disposition of the program, and the one cleanup that each
// fatal signal it catches runs before the process ends.
#ifndef QUILLOVAR_PLATFORM_SIGNALS_H_
#define QUILLOVAR_PLATFORM_SIGNALS_H_

#include <string>

namespace quillovar {

// Sets the program's dispositions; called once, first thing in main:
// - SIGPIPE and SIGXFSZ are ignored: a write to a pipe whose reader has
//   gone, or past the file-size limit, then fails and is reported like any
//   other failed write, instead of killing the run half-way.
// - SIGTERM, SIGINT, SIGHUP and SIGQUIT deal with every held TemporaryName
//   (see CleanUpTemporaryNames) and then end the process with that signal,
//   as if it had not been caught. One that is ignored when the run begins
//   (nohup, a script's background job) stays ignored.
// - SIGBUS, which a mapped input file cut short by someone else while it is
//   read raises, deals with every held TemporaryName likewise and then ends
//   the run with the report of EReadError "A file was cut short while it
//   was being read." and code 1, instead of a crash.
void SetSignalDispositions();

// Bytes that SIGBUS writes on standard output before its report: the record
// of a run that writes one (--json), prepared before the run reads its
// input, since a handler can only write bytes it already has. Empty: none.
void SetCutShortOutput(std::string text);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_SIGNALS_H_
