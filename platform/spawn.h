// Starting another program and letting it run on its own.
#ifndef QUILLOVAR_PLATFORM_SPAWN_H_
#define QUILLOVAR_PLATFORM_SPAWN_H_

#include <string>
#include <vector>

namespace quillovar {

// Starts argv[0], looked up on PATH, with argv as its arguments and this
// process's environment. No shell is involved, so no byte of an argument is
// ever taken as a command. The program runs in a session of its own with
// /dev/null as its standard input, output and error, so that it outlives
// this process and never holds on to a pipe a caller reads this program's
// output from. It gets every signal at its default disposition and an
// empty signal mask, whatever this process ignores or blocks. It is not
// waited for.
//
// Returns 0, or the errno why it could not be started (ENOENT when it is
// not on PATH).
int SpawnDetached(const std::vector<std::string>& argv);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_SPAWN_H_
