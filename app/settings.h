#ifndef QUILLOVAR_APP_SETTINGS_H_
#define QUILLOVAR_APP_SETTINGS_H_

#include <string>

namespace quillovar {

// What a run does besides extracting: chosen on the command line, then
// completed by the settings file.
struct Settings {
  std::string destination;  // the archive folder; ends with "/" when not empty
  bool move = false;        // move the file into destination first
  bool open = false;        // open the XML file at the end
  bool rename = false;      // rename after supplier, date and number
};

// The settings file of the running program: its path with the extension
// replaced by ".ini" (".ini" appended when it has none). Empty when the
// system cannot tell the program's path: the settings are then never looked
// for in the working folder.
std::string SettingsPath();

// The switches completed from section [Opzioni] of the settings file at path
// (read as IniFile reads it):
//  - "Destinazione" gives destination, empty when the key is missing, with
//    "/" appended when it is not empty and lacks one;
//  - "Sposta", "Apre" and "Rinomina" set move, open and rename when they
//    hold a number (on unless 0); a missing key or one that holds no number
//    leaves the switch as the command line set it.
// A missing or unreadable file is an empty one. Nothing is written, and
// nothing fails.
Settings ReadSettings(const std::string& path, Settings switches);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_SETTINGS_H_
