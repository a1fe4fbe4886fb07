#ifndef QUILLOVAR_APP_MOVE_AND_OPEN_H_
#define QUILLOVAR_APP_MOVE_AND_OPEN_H_

#include <string>

namespace quillovar {

// True when file already lies in destination: its folder and destination
// are the same directory (the same device and inode, however the two texts
// are written). For a symbolic link that is the folder of the file the link
// names. False when either cannot be examined.
bool IsInFolder(const std::string& file, const std::string& destination);

// Moves file into destination (a folder ending with "/") under file's own
// name, replacing a file of that name there, also across file systems.
// When file is a symbolic link, the file it names is moved (the archive
// must hold the invoice, not a link to it), still under the name given;
// the link stays. When the target already is that very file (the same
// device and inode), nothing is moved. Returns the errno of a failed move,
// when the file stays where it was, or 0.
int MoveInvoiceFile(const std::string& file, const std::string& destination);

// Hands file to the desktop's default program through "xdg-open FILE",
// started directly (never through a shell) and not waited for. Returns the
// errno when xdg-open cannot be started, else 0.
int OpenWithDefaultProgram(const std::string& file);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_MOVE_AND_OPEN_H_
