#include "app/settings.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "app/ini_file.h"
#include "platform/files.h"
#include "platform/program_path.h"
#include "text/path_text.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

// The settings file keeps the Windows tool's Italian names.
constexpr std::string_view kSection = "Opzioni";

// Every key ReadSettings reads.
constexpr std::string_view kKeys[] = {
    "Destinazione", "Sposta", "Apre", "Rinomina", "Visualizza", "FoglioStile",
};

// The value of an environment variable, empty when it is not set.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A folder named by an environment variable, empty when it is unset, empty
// or relative: a relative one would be taken from the working folder,
// often an inbox of strangers' files, and is invalid for these variables.
std::string FolderFromEnvironment(const char* name) {
  std::string folder = Environment(name);
  if (!folder.starts_with('/')) folder.clear();
  return folder;
}

// A leading "~/" is the home folder, as in the shell and other tools'
// settings files.
std::string WithHomeFolder(std::string path) {
  const std::string home = FolderFromEnvironment("HOME");
  if (path.starts_with("~/") && !home.empty()) {
    path.replace(0, 1, home);
  }
  return path;
}

bool IsKnownKey(std::string_view key) {
  return std::any_of(std::begin(kKeys), std::end(kKeys),
                     [&](std::string_view known) {
                       return EqualsIgnoringAsciiCase(known, key);
                     });
}

// Why a key of the settings file is not used, or nullopt when it is.
std::optional<std::string> Unused(const IniEntry& entry) {
  if (!IsKnownKey(entry.key)) {
    return "è sconosciuta";
  }
  if (!entry.section || !EqualsIgnoringAsciiCase(*entry.section, kSection)) {
    return "è fuori dalla sezione [Opzioni]";
  }
  if (!entry.searched) {
    return "è in una seconda sezione [Opzioni]";
  }
  return std::nullopt;
}

bool ReadSwitch(const IniFile& ini, std::string_view key, bool current) {
  return ini.ReadInteger(kSection, key, current ? 1 : 0) != 0;
}

}  // namespace

std::vector<SettingsPlace> SettingsPlaces() {
  std::string beside = ProgramPath();
  if (!beside.empty()) {
    beside = std::string(WithoutExtension(beside)) + ".ini";
  }
  std::string config = FolderFromEnvironment("XDG_CONFIG_HOME");
  if (config.empty() && !FolderFromEnvironment("HOME").empty()) {
    config = FolderFromEnvironment("HOME") + "/.config";
  }
  if (!config.empty()) {
    config += "/quillovar/quillovar.ini";
  }
  return {
      {"QUILLOVAR_INI", Environment("QUILLOVAR_INI"), "non impostata"},
      {"accanto al programma", beside, "percorso del programma sconosciuto"},
      {"dell'utente", config,
       "XDG_CONFIG_HOME e HOME non impostate o relative"},
      {"di sistema", "/etc/quillovar/quillovar.ini", ""},
  };
}

SettingsLookup FindSettingsFile() {
  const std::vector<SettingsPlace> places = SettingsPlaces();
  SettingsLookup lookup;
  for (const SettingsPlace& place : places) {
    if (!place.path.empty() && IsFile(place.path)) {
      lookup.path = place.path;
      break;
    }
  }
  const std::string& named = places.front().path;
  if (!named.empty() && named != lookup.path) {
    lookup.warnings.push_back(
        "Avviso: il file di impostazioni <" + named +
        "> indicato da QUILLOVAR_INI non esiste o non è un file; " +
        (lookup.path.empty() ? "nessun file di impostazioni letto"
                             : "si legge <" + lookup.path + ">"));
  }
  return lookup;
}

std::vector<std::string> CheckSettingsFile(const std::string& path) {
  std::vector<std::string> warnings;
  const IniFile ini = IniFile::Load(path);
  for (const IniEntry& entry : ini.Entries()) {
    if (const std::optional<std::string> why = Unused(entry)) {
      warnings.push_back("Avviso: impostazione ignorata in <" + path +
                         ">: la chiave \"" + std::string(entry.key) + "\" " +
                         *why);
    }
  }
  return warnings;
}

Settings ReadSettings(const std::string& path, Settings switches) {
  const IniFile ini = IniFile::Load(path);
  Settings settings;
  settings.destination =
      WithHomeFolder(ini.ReadString(kSection, "Destinazione", ""));
  if (!settings.destination.empty() && settings.destination.back() != '/') {
    settings.destination += '/';
  }
  settings.move = ReadSwitch(ini, "Sposta", switches.move);
  settings.open = ReadSwitch(ini, "Apre", switches.open);
  settings.rename = ReadSwitch(ini, "Rinomina", switches.rename);
  settings.view = ReadSwitch(ini, "Visualizza", switches.view);
  settings.stylesheet =
      WithHomeFolder(ini.ReadString(kSection, "FoglioStile", ""));
  // A stylesheet kept beside the settings file is named without a folder,
  // wherever the program runs.
  if (!settings.stylesheet.empty() && settings.stylesheet.front() != '/') {
    settings.stylesheet.insert(0, FolderPart(path));
  }
  return settings;
}

}  // namespace quillovar
