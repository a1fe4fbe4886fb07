// How a run ends, and what it leaves besides its files: the exit code or
// the error report, and, when asked, the run's record on standard output
// (--json) and its line in the register (Registro).
//
// The steps of the run fill the record as they go (ThisRun); that costs
// nothing to speak of. What does cost (the invoice's summary, the signers,
// the JSON) is done only when WritesRecord or RecordKept says so, and the
// record is written in one piece at the very end, so that every way a run ends
// gives exactly one record.
#ifndef QUILLOVAR_APP_RUN_END_H_
#define QUILLOVAR_APP_RUN_END_H_

#include <string>
#include <string_view>

#include "record/run_record.h"
#include "text/error.h"

namespace quillovar {

// The record of this run, for the steps to fill.
RunRecord& ThisRun();

// With json on, message lines go into the record instead of standard
// output, and the record is written there when the run ends. Called once
// the command line is known.
void WriteRecordAtEnd(bool json);

// The register a run that reaches the invoice step appends its line to;
// called once the settings are known. An empty path keeps none.
void KeepRegister(const std::string& path);

// The run has come to the invoice step: it gets a register line.
void ReachedInvoiceStep();

// Prepares the record that a run ended by an input file cut short while it
// is read (SIGBUS) writes: what is known now, with the error of kind
// EReadError. Called before the run reads its invoice; nothing without
// --json.
void PrepareRecordOfACutShortFile();

// True when the run writes its record (--json): only then are the signers
// read.
bool WritesRecord();

// True when the run writes its record or a register line: only then is the
// invoice's summary read and the invoice step's outcome kept.
bool RecordKept();

// Ends the run with code, outcome being the record's word for how: the
// message lines are flushed (one that cannot be written makes the run end
// with the report of EInOutError instead), the register line appended, the
// record written, and the process ends. A register that cannot be written
// ends the run with the report of ERegisterError and code 1; so does a
// record that cannot be written, with EInOutError.
[[noreturn]] void EndRunAs(int code, std::string_view outcome);

// Ends the run with the report of error and code 1, after the register line
// and the record, likewise. A register that cannot be written then gets a
// second report after the first.
[[noreturn]] void EndRunWithError(const Error& error);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_RUN_END_H_
