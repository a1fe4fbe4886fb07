#ifndef QUILLOVAR_APP_RUN_H_
#define QUILLOVAR_APP_RUN_H_

namespace quillovar {

// The whole run for one command line; never returns. Ends the process with
// the run's exit code; an Error that escapes a step is left to the caller.
[[noreturn]] void Run(int argc, char** argv);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_RUN_H_
