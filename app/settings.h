#ifndef QUILLOVAR_APP_SETTINGS_H_
#define QUILLOVAR_APP_SETTINGS_H_

#include <string>
#include <vector>

namespace quillovar {

// What a run does besides extracting: chosen on the command line, then
// completed by the settings file.
struct Settings {
  std::string destination;  // the archive folder; ends with "/" when not empty
  bool move = false;        // move the file into destination first
  bool open = false;        // open the XML file at the end
  bool rename = false;      // rename after supplier, date and number
  bool view = false;        // write the readable HTML page beside the XML
  std::string stylesheet;   // the page's XSLT file; empty: the built-in one
};

// The places a settings file is looked for, most important first: the file
// that QUILLOVAR_INI names (when set and not empty); the file beside the
// program, its path with the extension replaced by ".ini" (".ini" appended
// when it has none), left out when the system cannot tell the program's
// path; "quillovar/quillovar.ini" in $XDG_CONFIG_HOME (or ~/.config when that
// is unset or empty; left out without a home folder); and
// /etc/quillovar/quillovar.ini. The working folder is never among them.
std::vector<std::string> SettingsPlaces();

// The first of SettingsPlaces() that is a file, or empty when none is: only
// that one is read, never a merge of several.
std::string FindSettingsFile();

// The switches completed from section [Opzioni] of the settings file at path
// (read as IniFile reads it):
//  - "Destinazione" gives destination, empty when the key is missing, with
//    "/" appended when it is not empty and lacks one, and a leading "~/"
//    standing for the home folder ($HOME, when set);
//  - "Sposta", "Apre", "Rinomina" and "Visualizza" set move, open, rename
//    and view when they hold a number (on unless 0); a missing key or one
//    that holds no number leaves the switch as the command line set it;
//  - "FoglioStile" gives stylesheet, with "~/" for the home folder as for
//    "Destinazione", and a relative path taken from the settings file's
//    folder.
// A missing or unreadable file is an empty one. Nothing is written, and
// nothing fails.
Settings ReadSettings(const std::string& path, Settings switches);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_SETTINGS_H_
