#include <csignal>
#include <new>

#include "app/run.h"
#include "platform/console.h"
#include "platform/temporary_name.h"
#include "text/error.h"

int main(int argc, char** argv) {
  // A file-size limit must fail the write, which is reported and leaves the
  // earlier file whole, instead of killing the run half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  // Likewise a reader of standard output that has gone (a closed pipe): the
  // failed write is reported like any other and ends the run with code 1.
  std::signal(SIGPIPE, SIG_IGN);
  quillovar::ReportCutShortFiles();
  quillovar::CleanUpOnInterrupt();
  try {
    quillovar::Run(argc, argv);
  } catch (const quillovar::Error& e) {
    quillovar::EndRunWithReport(e);
  } catch (const std::bad_alloc&) {
    quillovar::EndRunWithReport(
        quillovar::Error("EOutOfMemory", "Out of memory"));
  }
}
