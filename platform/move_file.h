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
// Within one file system this is a rename. Across file systems the file is
// first claimed: renamed to a hidden name ".quillovar-<pid>-<n>.move" in
// its own folder, which only one of several runs moving it can do, and
// which fails at once when it cannot be removed from there. It is then
// copied into a file without a name in to's folder (permission bits, times
// and, where allowed, owner kept), synced, named to, the folder synced, and
// only then is the claimed file removed. On any failure the claimed file is
// put back under its name and to's folder is as it was, unless the failure
// came after the copy took its name (the folder could not be synced, the
// claimed file could not be removed): the file is then in both places.
// SIGTERM, SIGINT and SIGHUP (see SetSignalDispositions) put the claimed file
// back, or remove it once the copy stands at to.
int MoveFile(const std::string& from, const std::string& to);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_MOVE_FILE_H_
