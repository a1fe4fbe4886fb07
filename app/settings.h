#ifndef QUILLOVAR_APP_SETTINGS_H_
#define QUILLOVAR_APP_SETTINGS_H_

#include <string>

#include "app/run_context.h"

namespace quillovar {

// The settings file of the running program: its path with the extension
// replaced by ".ini" (".ini" appended when it has none). Empty when the
// system cannot tell the program's path: the settings are then never looked
// for in the working folder.
std::string SettingsPath();

// Completes opzioni from section [Opzioni] of the settings file at path
// (read as IniFile reads it):
//  - "Destinazione" replaces destinazione, empty when the key is missing,
//    with "/" appended when it is not empty and lacks one;
//  - "Sposta", "Apre" and "Rinomina" set their switch when they hold a
//    number (on unless 0); a missing key or one that holds no number leaves
//    the switch as the command line set it.
// A missing or unreadable file is an empty one. Nothing is written, and
// nothing fails.
void ReadSettings(const std::string& path, Opzioni* opzioni);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_SETTINGS_H_
