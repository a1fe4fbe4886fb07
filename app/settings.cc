#include "app/settings.h"

#include <cstdlib>

#include "app/ini_file.h"
#include "platform/files.h"
#include "platform/program_path.h"
#include "text/path_text.h"

namespace quillovar {
namespace {

// The settings file keeps the Windows tool's Italian names.
constexpr std::string_view kSection = "Opzioni";

// The value of an environment variable, empty when it is not set.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A leading "~/" is the home folder, as in the shell and other tools'
// settings files.
std::string WithHomeFolder(std::string path) {
  const std::string home = Environment("HOME");
  if (path.starts_with("~/") && !home.empty()) {
    path.replace(0, 1, home);
  }
  return path;
}

bool ReadSwitch(const IniFile& ini, std::string_view key, bool current) {
  return ini.ReadInteger(kSection, key, current ? 1 : 0) != 0;
}

}  // namespace

std::vector<std::string> SettingsPlaces() {
  std::vector<std::string> places;
  if (const std::string named = Environment("QUILLOVAR_INI"); !named.empty()) {
    places.push_back(named);
  }
  if (const std::string program = ProgramPath(); !program.empty()) {
    places.push_back(std::string(WithoutExtension(program)) + ".ini");
  }
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() && !Environment("HOME").empty()) {
    config = Environment("HOME") + "/.config";
  }
  if (!config.empty()) {
    places.push_back(config + "/quillovar/quillovar.ini");
  }
  places.push_back("/etc/quillovar/quillovar.ini");
  return places;
}

std::string FindSettingsFile() {
  for (const std::string& place : SettingsPlaces()) {
    if (IsFile(place)) return place;
  }
  return std::string();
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
