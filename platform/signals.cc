#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <utility>

#include "platform/temporary_name.h"

namespace quillovar {
namespace {

// The signals that end the run after the cleanup, as they would have ended
// it uncaught.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The report's form, prepared: a handler can only write bytes it has.
constexpr char kCutShortReport[] =
    "Exception EReadError in module quillovar at 00000000.\n"
    "A file was cut short while it was being read.\n\n";

// What SIGBUS writes on standard output first. The handler reads it only
// while cut_short_set says it is whole.
std::string cut_short_output;
std::atomic<bool> cut_short_set{false};

// Ends the process with signal_number as if it had never been caught: the
// default disposition back, the signal raised while still blocked, then
// let through.
void EndWithSignal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

// The one path of every fatal signal: the cleanup first, then the ending.
// Only async-signal-safe calls, here and in CleanUpTemporaryNames.
void OnFatalSignal(int signal_number) {
  CleanUpTemporaryNames();
  if (signal_number == SIGBUS) {
    if (cut_short_set.load()) {
      ssize_t ignored = write(STDOUT_FILENO, cut_short_output.data(),
                              cut_short_output.size());
      (void)ignored;
    }
    ssize_t ignored =
        write(STDERR_FILENO, kCutShortReport, sizeof kCutShortReport - 1);
    (void)ignored;
    _exit(1);
  }
  EndWithSignal(signal_number);
}

void Ignore(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

bool IsIgnored(int signal_number) {
  struct sigaction current;
  return sigaction(signal_number, nullptr, &current) == 0 &&
         current.sa_handler == SIG_IGN;
}

}  // namespace

void SetCutShortOutput(std::string text) {
  cut_short_set.store(false);
  cut_short_output = std::move(text);
  cut_short_set.store(!cut_short_output.empty());
}

void SetSignalDispositions() {
  Ignore(SIGPIPE);
  Ignore(SIGXFSZ);

  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  // One handler at a time, whichever of the signals comes: the cleanup is
  // never interrupted by a second one.
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGBUS);
  for (int signal_number : kStopSignals) {
    sigaddset(&action.sa_mask, signal_number);
  }
  // Caught whatever the run began with: an ignored SIGBUS from a fault
  // still ends the process, only without the cleanup and the report.
  sigaction(SIGBUS, &action, nullptr);
  for (int signal_number : kStopSignals) {
    // A signal ignored when the run began stays ignored: nohup, and a
    // background job of a script, rely on that.
    if (!IsIgnored(signal_number)) {
      sigaction(signal_number, &action, nullptr);
    }
  }
}

}  // namespace quillovar
