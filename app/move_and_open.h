#ifndef QUILLOVAR_APP_MOVE_AND_OPEN_H_
#define QUILLOVAR_APP_MOVE_AND_OPEN_H_

#include <string>

#include "app/run_context.h"

namespace quillovar {

// True when folder (a text ending with "/", or empty for the working folder)
// is the same directory as destination.
bool IsSameFolder(const std::string& folder, const std::string& destination);

// Moves context->file_name into context->opzioni.destinazione, replacing a
// file of the same name; context->previous_name gets the old name. On
// failure writes "Errore durante lo spostamento: <errno>" and ends the run
// with code 5.
void MoveInvoiceFile(RunContext* context);

// Hands file to the desktop's default program without waiting for it.
// Returns false with *error set when that cannot be started.
bool OpenWithDefaultProgram(const std::string& file, int* error);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_MOVE_AND_OPEN_H_
