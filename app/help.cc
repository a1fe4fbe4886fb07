/*
 * Writes the help on standard output in sections, with blank lines between them: usage and
 * switches, exit codes, settings places, then the manual folder. It also builds the version line.
 * The switch list comes from Switches(), so the help follows that table. The settings section runs
 * the same lookup a run does and prints its warnings and the file this run would read.
 */
#include "app/help.h"

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"
#include "envelope/library_version.h"
#include "invoice/xml_document.h"
#include "platform/console.h"
#include "view/library_version.h"

namespace quillovar {
namespace {

// Where `cmake --install` and the package put the manual page.
constexpr std::string_view kManualFolder = QUILLOVAR_MANUAL_FOLDER;

// The help's option column is this wide; texts continue under their first
// line.
constexpr size_t kColumn = 19;

// Writes "  forms   text" with the lines of text after the first indented
// to the text's column.
void WriteOption(std::string_view forms, std::string_view text) {
  std::string indent(kColumn, ' ');
  std::string line = "  " + std::string(forms);
  // Pads "  forms" to kColumn with spaces, so every text starts at column 19: "/a, -a" becomes "
  // /a, -a" followed by eleven spaces.
  line.resize(kColumn, ' ');
  while (true) {
    const size_t end = text.find('\n');
    WriteLine(line + std::string(text.substr(0, end)));
    // The last piece has no "\n", so substr with npos takes all of it and the loop ends after
    // writing it. Every later piece starts with the 19-space indent.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    line = indent;
  }
}

void WriteUsageAndSwitches(std::string_view program_line) {
  WriteLine(program_line);
  WriteLine(
      "Estrae gli allegati da una fattura elettronica (.xml o .xml.p7m),");
  WriteLine("togliendo la firma senza verificarla.");
  WriteLine(
      "Attenzione: sovrascrive SENZA AVVISARE i file con lo stesso nome.");
  WriteLine("");
  WriteLine("Uso: quillovar [OPZIONI] [--] FILE");
  WriteLine("     quillovar --help | --version");
  WriteLine("");
  WriteLine("Opzioni, in qualsiasi ordine, maiuscole o minuscole:");
  for (const Switch& s : Switches()) {
    // A switch without the slash form is listed by its dash form alone.
    const std::string forms =
        s.slash.empty() ? std::string(s.dash)
                        : std::string(s.slash) + ", " + std::string(s.dash);
    WriteOption(forms, s.help);
  }
  WriteOption("--",
              "fine delle opzioni: ciò che segue è un nome di file,\n"
              "anche se comincia con \"-\" o \"/\"");
  // These forms are not in the switch table; in the run, AsksFor matches them only when one of
  // them is the sole argument.
  WriteOption("-h, --help, /?", "mostra questo aiuto");
  WriteOption("--version",
              "mostra la versione del programma e delle librerie\n"
              "che usa");
}

void WriteExitCodes() {
  WriteLine("Codici di uscita:");
  WriteLine(
      "  0  fatto, anche quando il file non è una fattura; --help, "
      "--version");
  WriteLine("  1  nessun argomento (testo d'uso), oppure un errore, descritto");
  WriteLine("     su standard error");
  WriteLine("  2  nessun file esistente indicato");
  WriteLine("  3  /s senza una cartella Destinazione valida");
  WriteLine("  4  il file non è né .xml né .p7m");
  WriteLine("  5  lo spostamento non è riuscito");
  WriteLine("  6  il programma predefinito non si avvia");
  WriteLine("  7  il cambio di nome non è riuscito");
}

void WriteSettingsPlaces() {
  WriteLine(
      "File di impostazioni: si legge il primo che esiste, e solo quello:");
  int number = 0;
  for (const SettingsPlace& place : SettingsPlaces()) {
    // Places are numbered from 1, and a place without a path shows in parentheses why it has none.
    std::string line = "  " + std::to_string(++number) + ". ";
    line.append(place.where).append(": ");
    if (place.path.empty()) {
      line.append("(").append(place.why_not).append(")");
    } else {
      line.append(place.path);
    }
    WriteLine(line);
  }
  // Here the lookup's warnings go to standard output, as part of the help.
  const SettingsLookup lookup = FindSettingsFile();
  for (const std::string& warning : lookup.warnings) {
    WriteLine(warning);
  }
  WriteLine(lookup.path.empty()
                ? "Questa esecuzione non legge alcun file di impostazioni."
                : "Questa esecuzione legge <" + lookup.path + ">.");
}

}  // namespace

void WriteHelp(std::string_view program_line) {
  WriteUsageAndSwitches(program_line);
  WriteLine("");
  WriteExitCodes();
  WriteLine("");
  WriteSettingsPlaces();
  WriteLine("");
  WriteLine("Manuale completo: man quillovar (in " +
            std::string(kManualFolder) + ").");
}

// Gives "Quillovar 1.4 (A, B; per /v: C)", with A, B and C the three library version texts.
std::string VersionLine(std::string_view program_line) {
  return std::string(program_line) + " (" + CryptoLibraryVersion() + ", " +
         XmlParserVersion() + "; per /v: " + ViewLibraryVersions() + ")";
}

}  // namespace quillovar
