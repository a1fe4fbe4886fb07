#ifndef QUILLOVAR_APP_SETTINGS_H_
#define QUILLOVAR_APP_SETTINGS_H_

#include <string>

#include "app/run_context.h"

namespace quillovar {

// The settings file of the running program: its path with the extension
// replaced by ".ini" (".ini" appended when it has none).
std::string SettingsPath();

// Completes opzioni from section [Opzioni] of the settings file at path.
// A missing file, section or key leaves the values as they are.
void ReadSettings(const std::string& path, Opzioni* opzioni);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_SETTINGS_H_
