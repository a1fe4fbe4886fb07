#include "app/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/desktop_notice.h"
#include "app/help.h"
#include "app/move_and_open.h"
#include "app/run_end.h"
#include "app/settings.h"
#include "envelope/unwrap.h"
#include "invoice/invoice.h"
#include "platform/console.h"
#include "platform/files.h"
#include "text/path_text.h"
#include "text/text_helpers.h"
#include "view/view.h"

namespace quillovar {
namespace {

// The program's exit codes: scripts tell the outcome of a run by them. An
// error report ends with 1 too (see main.cc).
enum class ExitCode {
  kDone = 0,
  kUsage = 1,
  kNotFound = 2,
  kNoDestination = 3,
  kWrongKind = 4,
  kMoveFailed = 5,
  kOpenerFailed = 6,
  kRenameFailed = 7,
};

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

constexpr std::string_view kWrongKindLine =
    "Errore: il file deve essere .xml oppure .xml.p7m";

void WriteUsage() {
  for (std::string_view line : kUsage) WriteLine(line);
}

// The record's stable word for each way a run ends. A run that ends with 0
// says more where it knows more: help, version, not an invoice.
std::string_view OutcomeOf(ExitCode code) {
  switch (code) {
    case ExitCode::kDone:
      return "done";
    case ExitCode::kUsage:
      return "usage";
    case ExitCode::kNotFound:
      return "not_found";
    case ExitCode::kNoDestination:
      return "no_destination";
    case ExitCode::kWrongKind:
      return "wrong_kind";
    case ExitCode::kMoveFailed:
      return "move_failed";
    case ExitCode::kOpenerFailed:
      return "opener_failed";
    case ExitCode::kRenameFailed:
      break;
  }
  return "rename_failed";
}

[[noreturn]] void End(ExitCode code, std::string_view outcome = {}) {
  EndRunAs(static_cast<int>(code), outcome.empty() ? OutcomeOf(code) : outcome);
}

// A failure's line is told on the desktop too, when the run was started
// from there.
[[noreturn]] void EndWithLine(std::string_view line, ExitCode code) {
  WriteLine(line);
  if (code != ExitCode::kDone) {
    NotifyFailure(line);
  }
  End(code);
}

// True for the bare command, which gets the usage text. "quillovar --json"
// is the bare command asked for a record, and ends as "quillovar" does.
bool NamesNothing(int argc, char** argv) {
  return std::all_of(argv + 1, argv + argc, [](const char* arg) {
    return EqualsIgnoringAsciiCase(arg, "--json");
  });
}

// Ends the run with the full help or the version line when the command
// line asks for one of them.
void AnswerHelpOrVersion(const CommandLine& line) {
  if (AsksFor(line, {"--help", "-h", "/?"})) {
    WriteHelp(kUsage[0]);
    End(ExitCode::kDone, "help");
  }
  if (AsksFor(line, {"--version"})) {
    WriteLine(VersionLine(kUsage[0]));
    End(ExitCode::kDone, "version");
  }
}

// The settings of this run: the command line's switches completed from the
// settings file, if one is found. What a person should know about the file
// (a QUILLOVAR_INI that names none, keys that are not used) goes to
// standard error, one line each, and the run goes on.
Settings LoadSettings(const Settings& switches) {
  const SettingsLookup lookup = FindSettingsFile();
  for (const std::string& warning : lookup.warnings) {
    WriteWarning(warning);
  }
  for (const std::string& warning : CheckSettingsFile(lookup.path)) {
    WriteWarning(warning);
  }
  const Settings settings = ReadSettings(lookup.path, switches);
  ThisRun().options = {settings.move, settings.rename, settings.view,
                       settings.open};
  KeepRegister(settings.register_path);
  return settings;
}

// Where the invoice lies once the run has moved it, if it did.
struct Placed {
  std::string file;
  std::string moved_from;  // empty when nothing was moved
};

// Moves file into the archive folder, unless it lies there already.
Placed MoveIntoArchive(const std::string& file, const Settings& settings) {
  if (settings.destination.empty() || !IsFolder(settings.destination)) {
    EndWithLine("Errore: manca la cartella di destinazione.",
                ExitCode::kNoDestination);
  }
  if (IsInFolder(file, settings.destination)) {
    return {file, ""};
  }
  if (const int error = MoveInvoiceFile(file, settings.destination)) {
    EndWithLine("Errore durante lo spostamento: " + std::to_string(error),
                ExitCode::kMoveFailed);
  }
  const Placed placed{settings.destination + std::string(NamePart(file)), file};
  ThisRun().moved_from = placed.moved_from;
  ThisRun().moved_to = placed.file;
  return placed;
}

// "quillovar *.xml.p7m" works on the first file only: say so for the rest,
// so that nobody takes them for done.
void WarnOfIgnoredArguments(const CommandLine& line) {
  bool file_seen = false;
  for (const std::string& arg : line.others) {
    if (!file_seen && arg == line.file) {
      file_seen = true;
      continue;
    }
    WriteWarning("Avviso: argomento ignorato: " + arg);
    ThisRun().ignored_arguments.push_back(arg);
  }
}

// The closing step of the invoice step: with renaming on, the XML file takes
// its new name once the step computed it, even when an error ended the step
// after that. A step that returned early without an error still attempts the
// rename, from the name before the last move (or from nothing), which fails
// and tells the user that nothing was renamed. An error that came before the
// new name was known is left for the report: it is what the user needs to
// see. Returns the XML file's final name.
std::string RenameAfterInvoiceStep(const InvoiceStep& step,
                                   const std::string& xml_name,
                                   const std::string& moved_from) {
  if (step.error && !step.new_name) {
    return xml_name;
  }
  const std::string& from = step.new_name ? xml_name : moved_from;
  const std::string& to = step.new_name ? *step.new_name : xml_name;
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    EndWithLine("Errore durante il cambio di nome: " + std::to_string(errno),
                ExitCode::kRenameFailed);
  }
  ThisRun().renamed_to = to;
  return to;
}

// Writes the readable page beside the final XML file xml_name, from the
// document the invoice step read, linking the files the step wrote; returns
// the page's name. Throws Error EViewError when the page cannot be made, and
// the file errors when it cannot be written.
std::string WriteInvoiceView(const std::string& xml_name,
                             const InvoiceStep& step,
                             const std::string& stylesheet) {
  const std::string page = ViewPathFor(xml_name);
  WriteView(page, *step.document, RequestForStep(step, stylesheet));
  ThisRun().view_page = page;
  return page;
}

// What the invoice step has to say reaches the user as message lines, at the
// moment it happens.
constexpr std::string_view kNotAnInvoiceLine = "Non è una Fattura Elettronica.";

class InvoiceMessages : public InvoiceEvents {
 public:
  void NotAnInvoice() override { WriteLine(kNotAnInvoiceLine); }
  void AttachmentNotDecoded(int block_number) override {
    WriteLine("L'allegato " + std::to_string(block_number) +
              " non è codificato Base64 correttamente.");
  }
};

// Hands file to the desktop's default program, or ends the run when that
// cannot be started.
void OpenAtTheEnd(const std::string& file) {
  if (const int error = OpenWithDefaultProgram(file)) {
    EndWithLine("Errore shell: " + std::to_string(error),
                ExitCode::kOpenerFailed);
  }
  ThisRun().opened = file;
}

// Most ".p7m" files are signed documents of other kinds (contratto.pdf.p7m),
// and the desktop hands them all to the program: such a document is written
// whole under its own name, is no invoice (no folder, no page, no rename),
// and is what /a opens, with its own default program.
[[noreturn]] void EndWithSignedDocument(const std::string& document,
                                        const Settings& settings) {
  ThisRun().document = document;
  WriteLine(kNotAnInvoiceLine);
  if (settings.open) {
    OpenAtTheEnd(document);
  }
  End(ExitCode::kDone, "not_an_invoice");
}

// What the invoice step read and wrote, into the run's record.
void RecordInvoiceStep(const InvoiceStep& step) {
  RunRecord& run = ThisRun();
  run.invoice_kind = step.kind;
  run.summary = step.summary;
  run.attachments = step.attachments;
  if (!step.attachment_folder.empty()) {
    run.attachment_folder = step.attachment_folder;
  }
}

// Unwraps the envelope into xml_name, or a signed document of another kind
// under its own name, which ends the run, and hands an invoice's content to
// the invoice step. The signers are read only for a record that shows them.
InvoiceStep ProcessEnvelope(const std::string& envelope,
                            const std::string& xml_name,
                            const Settings& settings,
                            const InvoiceOptions& options,
                            InvoiceEvents& events) {
  ThisRun().envelope = true;
  Unwrapped unwrapped =
      UnwrapEnvelope(envelope, {xml_name, SignedDocumentName(envelope)},
                     {.read_signers = WritesRecord()});
  ThisRun().layers = std::move(unwrapped.layers);
  if (unwrapped.written != xml_name) {
    EndWithSignedDocument(unwrapped.written, settings);
  }
  ThisRun().xml_file = xml_name;
  ThisRun().xml_file_written = true;
  ReachedInvoiceStep();
  return ProcessInvoice(xml_name, options, events,
                        std::move(unwrapped.content));
}

}  // namespace

void Run(int argc, char** argv) {
  const CommandLine command_line = ScanArguments(argc, argv);
  WriteRecordAtEnd(command_line.switches.json);
  if (NamesNothing(argc, argv)) {
    WriteUsage();
    End(ExitCode::kUsage);
  }
  NotifyFailuresOnDesktop(command_line.switches.open);
  AnswerHelpOrVersion(command_line);
  if (command_line.file.empty()) {
    EndWithLine(
        "Errore: il file <" + command_line.FirstName() + "> non esiste.",
        ExitCode::kNotFound);
  }
  ThisRun().file = command_line.file;
  WarnOfIgnoredArguments(command_line);
  const std::string_view extension = Extension(command_line.file);
  const bool envelope = EqualsIgnoringAsciiCase(extension, ".p7m");
  if (!HasUsableStem(command_line.file) ||
      (envelope && !HasUsableStem(XmlNameOfEnvelope(command_line.file)))) {
    EndWithLine(kWrongKindLine, ExitCode::kWrongKind);
  }
  const Settings settings = LoadSettings(command_line.switches);
  NotifyFailuresOnDesktop(settings.open);
  const Placed invoice = settings.move
                             ? MoveIntoArchive(command_line.file, settings)
                             : Placed{command_line.file, ""};

  PrepareRecordOfACutShortFile();
  std::string xml_name;
  InvoiceStep step;
  InvoiceMessages messages;
  const InvoiceOptions options{.rename = settings.rename,
                               .read_summary = RecordKept(),
                               .keep_document = settings.view};
  if (EqualsIgnoringAsciiCase(extension, ".xml")) {
    xml_name = invoice.file;
    ThisRun().xml_file = xml_name;
    ReachedInvoiceStep();
    step = ProcessInvoice(xml_name, options, messages);
  } else if (envelope) {
    xml_name = XmlNameOfEnvelope(invoice.file);
    step = ProcessEnvelope(invoice.file, xml_name, settings, options, messages);
  } else {
    EndWithLine(kWrongKindLine, ExitCode::kWrongKind);
  }
  if (RecordKept()) {
    RecordInvoiceStep(step);
  }
  if (settings.rename) {
    xml_name = RenameAfterInvoiceStep(step, xml_name, invoice.moved_from);
  }
  if (step.error) {
    std::rethrow_exception(step.error);
  }

  // With the view, the page is what a person wants opened.
  std::string to_open = xml_name;
  if (settings.view) {
    to_open = WriteInvoiceView(xml_name, step, settings.stylesheet);
  }
  if (settings.open) {
    OpenAtTheEnd(to_open);
  }
  End(ExitCode::kDone,
      step.kind == InvoiceKind::kNotAnInvoice ? "not_an_invoice" : "done");
}

}  // namespace quillovar
