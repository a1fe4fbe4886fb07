#ifndef QUILLOVAR_APP_SETTINGS_H_
#define QUILLOVAR_APP_SETTINGS_H_

#include <string>
#include <string_view>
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

// One place a settings file is looked for.
struct SettingsPlace {
  std::string_view where;    // which place this is, in Italian, for the help
  std::string path;          // empty when the place is not looked at
  std::string_view why_not;  // why path may be empty, in Italian
};

// The places a settings file is looked for, most important first, always
// these four: the file that QUILLOVAR_INI names (looked at when set and not
// empty); the file beside the program, its path with the extension
// replaced by ".ini" (".ini" appended when it has none), not looked at when
// the system cannot tell the program's path; "quillovar/quillovar.ini" in
// $XDG_CONFIG_HOME, or in ~/.config when that is unset, empty or relative
// (not looked at when $HOME is unset, empty or relative too); and
// /etc/quillovar/quillovar.ini. A relative XDG_CONFIG_HOME or HOME is
// invalid and ignored, so the working folder is never among them.
std::vector<SettingsPlace> SettingsPlaces();

// The settings file a run reads, and what a person should know about how
// it was found.
struct SettingsLookup {
  std::string path;  // the first place that is a file; empty when none is
  // A line for a QUILLOVAR_INI that names no file, saying which file is
  // read instead: a mistyped name must not pass silently.
  std::vector<std::string> warnings;
};

// Only the file found is read, never a merge of several.
SettingsLookup FindSettingsFile();

// A line for each key of the settings file at path that ReadSettings does
// not use, naming the file and the key: a key it does not know, or a known
// key outside the first [Opzioni] section. Empty for a missing file.
std::vector<std::string> CheckSettingsFile(const std::string& path);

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
// The home folder is $HOME when it is an absolute path; otherwise "~/" is
// left as it is.
// A missing or unreadable file is an empty one. Nothing is written, and
// nothing fails.
Settings ReadSettings(const std::string& path, Settings switches);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_SETTINGS_H_
