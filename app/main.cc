#include <new>

#include "app/desktop_notice.h"
#include "app/run.h"
#include "app/run_end.h"
#include "platform/signals.h"
#include "text/error.h"

int main(int argc, char** argv) {
  quillovar::SetSignalDispositions();
  try {
    quillovar::Run(argc, argv);
  } catch (const quillovar::Error& e) {
    quillovar::NotifyFailure(e.kind() + ": " + e.message());
    quillovar::EndRunWithError(e);
  } catch (const std::bad_alloc&) {
    quillovar::NotifyFailure("EOutOfMemory: Out of memory");
    quillovar::EndRunWithError(
        quillovar::Error("EOutOfMemory", "Out of memory"));
  }
}
