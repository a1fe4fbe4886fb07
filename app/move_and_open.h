#ifndef QUILLOVAR_APP_MOVE_AND_OPEN_H_
#define QUILLOVAR_APP_MOVE_AND_OPEN_H_

#include <string>

#include "app/run_context.h"

namespace quillovar {

// True when folder (a folder part ending with "/", or empty for the working
// folder) and destination are the same directory: the same device and
// inode, however the two texts are written. False when either cannot be
// examined.
bool IsSameFolder(const std::string& folder, const std::string& destination);

// Moves context->file_name into context->opzioni.destinazione (a folder
// ending with "/"), replacing a file of the same name there, also across
// file systems: context->previous_name gets the old name and
// context->file_name the new one. On failure the file stays where it was,
// the line "Errore durante lo spostamento: <errno>" is written and the run
// ends with code 5.
void MoveInvoiceFile(RunContext* context);

// Hands file to the desktop's default program through "xdg-open FILE",
// started directly (never through a shell) and not waited for. Returns false
// with *error set to the errno when xdg-open cannot be started.
bool OpenWithDefaultProgram(const std::string& file, int* error);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_MOVE_AND_OPEN_H_
