// What the fuzz targets that run the invoice step share: a scratch folder
// for the files it writes, events nobody listens to, and the check that
// every file written stayed inside the invoice's own attachment folder.
#ifndef QUILLOVAR_FUZZ_INVOICE_SCRATCH_H_
#define QUILLOVAR_FUZZ_INVOICE_SCRATCH_H_

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "invoice/invoice_events.h"

namespace quillovar::fuzz {

// The fuzzer looks for crashes, not at what the step has to say.
class Silent : public InvoiceEvents {
 public:
  void NotAnInvoice() override {}
  void AttachmentNotDecoded(int) override {}
};

// A folder of this process's own, made once; the invoice is named
// Scratch() + "/inv.xml", so its attachments go to Scratch() + "/inv".
inline const std::string& Scratch() {
  static const std::string path = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillovar-fuzz-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return path;
}

// Aborts when anything but the attachment folder "inv" was written into
// the scratch folder, then empties it for the next input.
inline void CheckAndClearScratch() {
  const std::string& scratch = Scratch();
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::directory_iterator(scratch, ignored)) {
    if (entry.path().filename() != "inv") std::abort();
  }
  std::filesystem::remove_all(scratch + "/inv", ignored);
}

}  // namespace quillovar::fuzz

#endif  // QUILLOVAR_FUZZ_INVOICE_SCRATCH_H_
