// Moving a file to another name, possibly on another file system, without
// ever losing it.
#ifndef QUILLOVAR_PLATFORM_MOVE_FILE_H_
#define QUILLOVAR_PLATFORM_MOVE_FILE_H_

#include <string>

namespace quillovar {

// Moves the file from to the name to, replacing a file of that name, and
// returns only when the move is on disk. Returns 0 or the errno of the step
// that failed.
//
// Within one file system this is a rename. Across file systems the file
// never leaves its name until its copy stands at to. It is opened and
// locked (flock), which one of several runs moving it holds at a time; a
// run that gets the lock after another has moved the file finds the name
// gone (ENOENT). What may stop its removal (its folder read-only or not
// writable, a sticky folder that is neither ours nor the file's) ends the
// move before anything is copied. It is then copied into a file without a
// name in to's folder (permission bits, times and, where allowed, owner
// kept), synced, named to, the folder synced, and only then is from
// removed, if it still names the file copied. A failure before the copy is
// named leaves to's folder as it was; one after (the folder cannot be
// synced, from cannot be removed) leaves the file in both places. The same
// holds for a run ended by any signal, SIGKILL included: the file stands
// at from, at to, or at both.
int MoveFile(const std::string& from, const std::string& to);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_MOVE_FILE_H_
