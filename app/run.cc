#include "app/run.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "app/move_and_open.h"
#include "app/run_context.h"
#include "app/settings.h"
#include "envelope/unwrap.h"
#include "invoice/invoice.h"
#include "platform/console.h"
#include "platform/files.h"
#include "text/path_text.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

constexpr std::string_view kUsage[] = {
    "Quillovar 1.4",
    "Estrae gli allegati da una fattura elettronica, eventualmente rimuovendo "
    "la firma.",
    "Attenzione: sovrascrive SENZA AVVISARE!",
    "Uso: Quillovar [/a] [/s] [r] nomefile",
    "/a : apre il file .xml usando il programma predefinito",
    "/s : sposta il file nella cartella impostata nel file .ini",
    "/r : rinominca il xile xml e la cartella aggiungendo RagioneSociale, "
    "DataFattura e NumeroFattura",
};

// Switches in any order and letter case; the first argument naming an
// existing file is the file. Returns the first argument that is not a
// switch, for the not-found line.
std::string ScanArguments(int argc, char** argv, RunContext* context) {
  std::string first_name;
  bool first_name_seen = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (EqualsIgnoringAsciiCase(arg, "/a")) {
      context->opzioni.apre = true;
    } else if (EqualsIgnoringAsciiCase(arg, "/s")) {
      context->opzioni.sposta = true;
    } else if (EqualsIgnoringAsciiCase(arg, "/r")) {
      context->opzioni.rinomina = true;
    } else {
      if (!first_name_seen) {
        first_name = arg;
        first_name_seen = true;
      }
      if (context->file_name.empty() && IsFile(std::string(arg))) {
        context->file_name = arg;
      }
    }
  }
  return first_name;
}

// The XML file an envelope is unwrapped into: the envelope's name without
// ".p7m", with ".xml" added when that leaves none, so that x.p7m gives x.xml
// and its attachment folder x does not clash with it.
std::string XmlNameOf(const std::string& envelope) {
  std::string name(WithoutExtension(envelope));
  if (!EqualsIgnoringAsciiCase(Extension(name), ".xml")) {
    name += ".xml";
  }
  return name;
}

void EndWithLine(std::string_view line, int code) {
  WriteLine(line);
  EndRun(code);
}

}  // namespace

void Run(int argc, char** argv) {
  if (argc < 2) {
    for (std::string_view line : kUsage) WriteLine(line);
    EndRun(1);
  }

  RunContext context;
  const std::string typed_name = ScanArguments(argc, argv, &context);
  if (context.file_name.empty()) {
    EndWithLine("Errore: il file <" + typed_name + "> non esiste.", 2);
  }
  context.extension = Extension(context.file_name);

  ReadSettings(SettingsPath(), &context.opzioni);
  Opzioni& opzioni = context.opzioni;

  if (opzioni.sposta) {
    if (opzioni.destinazione.empty() || !IsFolder(opzioni.destinazione)) {
      EndWithLine("Errore: manca la cartella di destinazione.", 3);
    }
    if (IsSameFolder(std::string(FolderPart(context.file_name)),
                     opzioni.destinazione)) {
      opzioni.sposta = false;  // the file is already there
    }
  }
  if (opzioni.sposta) {
    MoveInvoiceFile(&context);
  }

  if (EqualsIgnoringAsciiCase(context.extension, ".xml")) {
    ProcessInvoice(&context.file_name, &context.previous_name,
                   opzioni.rinomina);
  } else if (EqualsIgnoringAsciiCase(context.extension, ".p7m")) {
    context.xml_name = XmlNameOf(context.file_name);
    InitCryptoLibrary();
    const FileBytes content =
        UnwrapEnvelope(context.file_name, context.xml_name);
    context.file_name = context.xml_name;
    ProcessInvoice(&context.file_name, &context.previous_name,
                   opzioni.rinomina, content.view());
  } else {
    EndWithLine("Errore: il file deve essere .xml oppure .xml.p7m", 4);
  }

  if (opzioni.apre) {
    int error = 0;
    if (!OpenWithDefaultProgram(context.file_name, &error)) {
      EndWithLine("Errore shell: " + std::to_string(error), 6);
    }
  }
  EndRun(0);
}

}  // namespace quillovar
