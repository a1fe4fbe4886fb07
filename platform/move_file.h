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
// copied into to's folder under a temporary name (permission bits, times
// and, where allowed, owner kept), synced, renamed over to, the folder
// synced, and only then is from removed. On any failure from is left as it
// was and no copy or temporary file remains; a file that to named before is
// then gone only when the failure came after the copy was complete (the
// source could not be removed).
int MoveFile(const std::string& from, const std::string& to);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_MOVE_FILE_H_
