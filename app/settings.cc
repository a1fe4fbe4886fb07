#include "app/settings.h"

#include "platform/program_path.h"
#include "text/path_text.h"

namespace quillovar {

std::string SettingsPath() {
  return std::string(WithoutExtension(ProgramPath())) + ".ini";
}

void ReadSettings(const std::string&, Opzioni*) {}

}  // namespace quillovar
