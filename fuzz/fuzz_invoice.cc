// The invoice step over untrusted XML: parse, walk, and write the attachments
// into a scratch folder. Errors are expected; crashes, leaks, hangs and writes
// outside the folder are not.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "invoice/invoice.h"

namespace {

// The fuzzer looks for crashes, not at what the step has to say.
class Silent : public quillovar::InvoiceEvents {
 public:
  void NotAnInvoice() override {}
  void AttachmentNotDecoded(int) override {}
};

const std::string& Scratch() {
  static const std::string path = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillovar-fuzz-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& scratch = Scratch();
  // Errors are returned in the step and expected.
  // The summary is read too, so that its reads meet the same inputs.
  Silent events;
  quillovar::ProcessInvoice(scratch + "/inv.xml",
                            {.rename = false, .read_summary = true}, events,
                            quillovar::FileBytes(std::string_view(
                                reinterpret_cast<const char*>(data), size)));
  // Everything written must be inside the scratch folder's "inv" folder.
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::directory_iterator(scratch, ignored)) {
    if (entry.path().filename() != "inv") std::abort();
  }
  std::filesystem::remove_all(scratch + "/inv", ignored);
  return 0;
}
