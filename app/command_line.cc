/*
 * Turns argv into a CommandLine. Each argument before the first "--" either sets the Settings flag
 * of its entry in kSwitches, found by SwitchNamed, or joins others and is counted. Every argument
 * after "--" joins others uncounted. AsksFor reads that result to tell a lone request word from a
 * file name.
 */
#include "app/command_line.h"

#include <algorithm>

#include "platform/files.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

constexpr Switch kSwitches[] = {
    {"/a", "-a", &Settings::open,
     "alla fine apre il file .xml (con /v la pagina .html) con il\n"
     "programma predefinito, senza attenderlo"},
    {"/s", "-s", &Settings::move,
     "prima di tutto sposta la fattura nella cartella Destinazione\n"
     "del file di impostazioni"},
    {"/r", "-r", &Settings::rename,
     "rinomina il file .xml e la cartella degli allegati\n"
     "aggiungendo fornitore, data e numero della fattura"},
    {"/v", "-v", &Settings::view,
     "scrive accanto al file .xml una pagina HTML leggibile della\n"
     "fattura"},
};

// The switch arg names, or nullptr.
const Switch* SwitchNamed(std::string_view arg) {
  for (const Switch& s : kSwitches) {
    // An empty slash form is skipped, so an empty argument never matches it.
    if ((!s.slash.empty() && EqualsIgnoringAsciiCase(arg, s.slash)) ||
        EqualsIgnoringAsciiCase(arg, s.dash)) {
      return &s;
    }
  }
  return nullptr;
}

}  // namespace

std::span<const Switch> Switches() { return kSwitches; }

CommandLine ScanArguments(int argc, char** argv) {
  CommandLine line;
  bool switches_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!switches_ended) {
      if (arg == "--") {
        switches_ended = true;
        continue;
      }
      if (const Switch* s = SwitchNamed(arg)) {
        // Sets the flag through the member pointer; repeating a switch only sets it again.
        line.switches.*(s->flag) = true;
        continue;
      }
      // For "quillovar /a x.xml -- -r", others is {x.xml, -r}, others_before_end is 1, and file is
      // x.xml if that file exists.
      ++line.others_before_end;
    }
    line.others.emplace_back(arg);
    if (line.file.empty() && IsFile(std::string(arg))) {
      line.file = arg;
    }
  }
  return line;
}

bool AsksFor(const CommandLine& line,
             std::initializer_list<std::string_view> names) {
  return line.file.empty() && line.others.size() == 1 &&
         line.others_before_end == 1 &&
         std::find(names.begin(), names.end(), line.others[0]) != names.end();
}

}  // namespace quillovar
