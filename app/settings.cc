#include "app/settings.h"

#include "app/ini_file.h"
#include "platform/program_path.h"
#include "text/path_text.h"

namespace quillovar {
namespace {

// The settings file keeps the Windows tool's Italian names.
constexpr std::string_view kSection = "Opzioni";

bool ReadSwitch(const IniFile& ini, std::string_view key, bool current) {
  return ini.ReadInteger(kSection, key, current ? 1 : 0) != 0;
}

}  // namespace

std::string SettingsPath() {
  const std::string program = ProgramPath();
  if (program.empty()) {
    return std::string();
  }
  return std::string(WithoutExtension(program)) + ".ini";
}

Settings ReadSettings(const std::string& path, Settings switches) {
  const IniFile ini = IniFile::Load(path);
  Settings settings;
  settings.destination = ini.ReadString(kSection, "Destinazione", "");
  if (!settings.destination.empty() && settings.destination.back() != '/') {
    settings.destination += '/';
  }
  settings.move = ReadSwitch(ini, "Sposta", switches.move);
  settings.open = ReadSwitch(ini, "Apre", switches.open);
  settings.rename = ReadSwitch(ini, "Rinomina", switches.rename);
  return settings;
}

}  // namespace quillovar
