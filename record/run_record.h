// What one run did and what it read, as plain data: filled by the run as it
// goes, and written, when asked, as the run's JSON record
// (record/record_json.h) and its line in the register (record/register.h).
#ifndef QUILLOVAR_RECORD_RUN_RECORD_H_
#define QUILLOVAR_RECORD_RUN_RECORD_H_

#include <optional>
#include <string>
#include <vector>

#include "envelope/layer.h"
#include "invoice/attachments.h"
#include "invoice/summary.h"

namespace quillovar {

// The error report that ended a run, or a failure beside it.
struct RecordedError {
  std::string kind;  // "EDOMParseError", ...
  std::string message;
  std::optional<unsigned long> line;  // where a text was not well-formed
};

// The switches in effect once the settings file was read.
struct RecordedOptions {
  bool move = false;
  bool rename = false;
  bool view = false;
  bool open = false;
};

// Files are named as the run names them (relative to the working folder,
// or not); the writers make them absolute.
struct RunRecord {
  // The command line.
  std::optional<std::string> file;  // the invoice named; nullopt: none
  std::vector<std::string> ignored_arguments;
  std::optional<RecordedOptions> options;  // once the settings are read

  // How the run ended: the exit code and a stable word for it, the message
  // lines it wrote (or would have written), in order, and the error report.
  int exit_code = 0;
  std::string outcome;
  std::vector<std::string> messages;
  std::optional<RecordedError> error;

  // What the run did with the files, as far as it got.
  std::optional<std::string> moved_from;  // with moved_to: moved (/s)
  std::optional<std::string> moved_to;
  std::optional<std::string> xml_file;  // unwrapped, or the invoice itself
  bool xml_file_written = false;        // unwrapped from an envelope
  std::optional<std::string> renamed_to;
  // A signed file whose content is not XML, written whole under its own
  // name.
  std::optional<std::string> document;
  std::optional<std::string> attachment_folder;
  std::optional<std::string> view_page;
  std::optional<std::string> opened;

  // The envelope, when the invoice was one: the layers unwrapped, once
  // unwrapped.
  bool envelope = false;
  std::vector<EnvelopeLayer> layers;

  // What the invoice step read: the kind of document, once it was parsed,
  // the summary of an invoice, and each Allegati block's attachment.
  std::optional<InvoiceKind> invoice_kind;
  std::optional<InvoiceSummary> summary;
  std::vector<AttachmentRecord> attachments;

  // The register (Registro), when one is kept: its path, and whether this
  // run's line was appended or why not.
  std::optional<std::string> register_path;
  bool register_appended = false;
  std::optional<RecordedError> register_error;
};

// name as an absolute path, against the working folder; a leading "./" is
// dropped. Used by the writers, so that a record or register line names its
// files however the run was called.
std::string AbsoluteName(const std::string& name);

}  // namespace quillovar

#endif  // QUILLOVAR_RECORD_RUN_RECORD_H_
