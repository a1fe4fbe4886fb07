// The register of the archive (Registro): one CSV line (RFC 4180, UTF-8)
// for each run that reached the invoice step, appended to one file that
// many runs append to at once, for an accountant to open in a spreadsheet.
#ifndef QUILLOVAR_RECORD_REGISTER_H_
#define QUILLOVAR_RECORD_REGISTER_H_

#include <ctime>
#include <string>
#include <string_view>

#include "record/run_record.h"

namespace quillovar {

// The header line, written when a run creates the register (or finds it
// empty). Every line ends with CR LF; line breaks inside a field are
// written as LF alone, so that CR LF ends a line and nothing else.
extern const std::string_view kRegisterHeader;

// The line of run, ended at time when (local time): when, the invoice
// (where it lies at the end), the outcome and exit code, the supplier, its
// VAT number with its country, the first body's document type, number,
// date, total and currency, the XML file and the attachment folder as
// finally named, and the number of attachments written. A field holding
// ",", '"' or a line break is quoted, with '"' doubled. A text that a
// spreadsheet would take for a formula (it begins with "=", "+", "-", "@",
// a tab or a line break) gets a "'" before it, amounts that are numerals
// ("-12.50") excepted: the register's texts come from strangers' invoices.
std::string RegisterLine(const RunRecord& run, std::time_t when);

// Appends the line of run, at the current time, to the register at path,
// with the header when the file is new (AppendRecordLocked). Throws Error
// ERegisterError "Cannot write the register "<absolute path>". <reason>"
// when it cannot.
void AppendToRegister(const std::string& path, const RunRecord& run);

}  // namespace quillovar

#endif  // QUILLOVAR_RECORD_REGISTER_H_
