#ifndef QUILLOVAR_APP_MOVE_AND_OPEN_H_
#define QUILLOVAR_APP_MOVE_AND_OPEN_H_

#include <string>

namespace quillovar {

// True when folder (a folder part ending with "/", or empty for the working
// folder) and destination are the same directory: the same device and
// inode, however the two texts are written. False when either cannot be
// examined.
bool IsSameFolder(const std::string& folder, const std::string& destination);

// Moves file into destination (a folder ending with "/"), replacing a file
// of the same name there, also across file systems. Returns the errno of a
// failed move, when the file stays where it was, or 0.
int MoveInvoiceFile(const std::string& file, const std::string& destination);

// Hands file to the desktop's default program through "xdg-open FILE",
// started directly (never through a shell) and not waited for. Returns the
// errno when xdg-open cannot be started, else 0.
int OpenWithDefaultProgram(const std::string& file);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_MOVE_AND_OPEN_H_
