#include "app/settings.h"

#include "app/ini_file.h"
#include "platform/program_path.h"
#include "text/path_text.h"

namespace quillovar {
namespace {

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

void ReadSettings(const std::string& path, Opzioni* opzioni) {
  const IniFile ini = IniFile::Load(path);
  opzioni->destinazione = ini.ReadString(kSection, "Destinazione", "");
  if (!opzioni->destinazione.empty() && opzioni->destinazione.back() != '/') {
    opzioni->destinazione += '/';
  }
  opzioni->sposta = ReadSwitch(ini, "Sposta", opzioni->sposta);
  opzioni->apre = ReadSwitch(ini, "Apre", opzioni->apre);
  opzioni->rinomina = ReadSwitch(ini, "Rinomina", opzioni->rinomina);
}

}  // namespace quillovar
