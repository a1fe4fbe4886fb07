// The invoice step over untrusted XML: parse, walk, and write the attachments
// into a scratch folder. Errors are expected; crashes, leaks, hangs and writes
// outside the folder are not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/invoice_scratch.h"
#include "invoice/invoice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& scratch = quillovar::fuzz::Scratch();
  // Errors are returned in the step and expected.
  // The summary is read too, so that its reads meet the same inputs.
  quillovar::fuzz::Silent events;
  quillovar::ProcessInvoice(scratch + "/inv.xml",
                            {.rename = false, .read_summary = true}, events,
                            quillovar::FileBytes(std::string_view(
                                reinterpret_cast<const char*>(data), size)));
  // Everything written must be inside the scratch folder's "inv" folder.
  quillovar::fuzz::CheckAndClearScratch();
  return 0;
}
