// Appending to a file that many runs append to at once, such as the
// register of an archive, whose records must stay whole whatever the runs
// do and wherever one of them is killed.
#ifndef QUILLOVAR_PLATFORM_LOCKED_APPEND_H_
#define QUILLOVAR_PLATFORM_LOCKED_APPEND_H_

#include <string>
#include <string_view>

namespace quillovar {

// Appends record (which ends with record_end, and holds it nowhere else) to
// the file at path, created when missing (permissions 0666 less the umask):
//  1. takes an exclusive lock on the file (flock), waiting for other runs;
//  2. when the file does not end with record_end, cuts it back to just
//     after its last record_end (or to nothing): what follows is the part
//     of a record that a run killed while writing it left;
//  3. writes header (when the file is then empty) and record with one write
//     to the file opened for appending;
//  4. unlocks (closes) it.
// A run killed at any point leaves whole records and at most one part of a
// record after them, which the next append cuts. Returns 0, or the errno of
// the step that failed.
int AppendRecordLocked(const std::string& path, std::string_view record_end,
                       std::string_view header, std::string_view record);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_LOCKED_APPEND_H_
