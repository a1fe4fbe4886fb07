#include "app/run_end.h"

#include <optional>
#include <utility>

#include "app/desktop_notice.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "record/record_json.h"
#include "record/register.h"

namespace quillovar {
namespace {

struct RunEnd {
  RunRecord record;
  bool json = false;
  bool invoice_step = false;
};

RunEnd& State() {
  static RunEnd state;
  return state;
}

RecordedError Recorded(const Error& error) {
  return {error.kind(), error.message(), error.line()};
}

// Appends the register line, when the run keeps a register and came to the
// invoice step. Returns the error that kept it from being appended.
std::optional<Error> AppendRegisterLine(RunRecord& run) {
  if (!run.register_path || !State().invoice_step) {
    return std::nullopt;
  }
  try {
    AppendToRegister(*run.register_path, run);
    run.register_appended = true;
    return std::nullopt;
  } catch (const Error& e) {
    run.register_error = Recorded(e);
    return e;
  }
}

// The run's ending once its code and error are known: register, record,
// then the process ends.
[[noreturn]] void Finish(int code, std::string_view outcome,
                         std::optional<Error> error) {
  RunRecord& run = ThisRun();
  if (!error) {
    try {
      FlushLines();
    } catch (const Error& e) {
      error = e;
    }
  }
  const auto end_with = [&](const Error& e) {
    code = 1;
    run.exit_code = 1;
    run.outcome = "error";
    run.error = Recorded(e);
  };
  run.exit_code = code;
  run.outcome = error ? "error" : std::string(outcome);
  if (error) end_with(*error);

  const std::optional<Error> register_error = AppendRegisterLine(run);
  std::optional<Error> second_report;
  if (register_error && !error) {
    error = register_error;
    end_with(*error);
    NotifyFailure(error->kind() + ": " + error->message());
  } else if (register_error) {
    second_report = register_error;
  }

  if (State().json) {
    try {
      WriteAtOnce(RecordJson(run));
    } catch (const Error& e) {
      // A report says more than a record that never arrived.
      if (!error) error = e;
    }
  }
  if (!error) {
    EndRun(code);
  }
  if (second_report) {
    WriteReport(*error);
    error = std::move(second_report);
  }
  EndRunWithReport(*error);
}

}  // namespace

RunRecord& ThisRun() { return State().record; }

void WriteRecordAtEnd(bool json) {
  State().json = json;
  if (json) {
    SendLinesTo(&ThisRun().messages);
  }
}

void KeepRegister(const std::string& path) {
  if (path.empty()) {
    ThisRun().register_path.reset();
  } else {
    ThisRun().register_path = path;
  }
}

void ReachedInvoiceStep() { State().invoice_step = true; }

void PrepareRecordOfACutShortFile() {
  if (!State().json) {
    return;
  }
  RunRecord cut_short = ThisRun();
  cut_short.exit_code = 1;
  cut_short.outcome = "error";
  // As the signal handler's report words it.
  cut_short.error = {"EReadError",
                     "A file was cut short while it was being read.",
                     std::nullopt};
  SetCutShortOutput(RecordJson(cut_short));
}

bool WritesRecord() { return State().json; }

bool RecordKept() {
  return State().json || ThisRun().register_path.has_value();
}

void EndRunAs(int code, std::string_view outcome) {
  Finish(code, outcome, std::nullopt);
}

void EndRunWithError(const Error& error) { Finish(1, "error", error); }

}  // namespace quillovar
