/*
 * Runs the program; an Error or allocation failure escaping Run is first told on the desktop, then
 * ends the run with an error report.
 */
#include <new>

#include "app/desktop_notice.h"
#include "app/run.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "text/error.h"

int main(int argc, char** argv) {
  quillovar::SetSignalDispositions();
  try {
    quillovar::Run(argc, argv);
  } catch (const quillovar::Error& e) {
    quillovar::NotifyFailure(e.kind() + ": " + e.message());
    quillovar::EndRunWithReport(e);
  } catch (const std::bad_alloc&) {
    // A std::bad_alloc carries no Error, so one with a fixed kind and message is made for both the
    // notice and the report.
    quillovar::NotifyFailure("EOutOfMemory: Out of memory");
    quillovar::EndRunWithReport(
        quillovar::Error("EOutOfMemory", "Out of memory"));
  }
}
