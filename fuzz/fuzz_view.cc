// The invoice through the readable view with the program's own stylesheet,
// as a run with /v takes it: the invoice step writes the attachments into a
// scratch folder and keeps its tree, and the page is made from that tree,
// linking the files the step wrote. Errors are expected; crashes, leaks,
// hangs, writes outside the folder, and a page that holds a script or links
// outside the attachment folder are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/invoice_scratch.h"
#include "invoice/invoice.h"
#include "text/error.h"
#include "view/view.h"

namespace {

// Every link of the page leads into the attachment folder "inv". Invoice
// texts reach the page escaped, so "<a " starts a tag of the page itself.
void CheckPage(const std::string& page) {
  if (page.find("<script") != std::string::npos) std::abort();
  constexpr std::string_view kHref = " href=\"";
  for (size_t tag = page.find("<a "); tag != std::string::npos;
       tag = page.find("<a ", tag + 1)) {
    const size_t tag_end = page.find('>', tag);
    const size_t at = page.find(kHref, tag);
    if (tag_end == std::string::npos || at == std::string::npos ||
        at > tag_end) {
      continue;
    }
    const size_t begin = at + kHref.size();
    const size_t end = page.find('"', begin);
    if (end == std::string::npos) std::abort();
    const std::string_view link(page.data() + begin, end - begin);
    if (!link.starts_with("inv/") || link.find(':') != std::string::npos ||
        link.find('/', 4) != std::string::npos) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& scratch = quillovar::fuzz::Scratch();
  quillovar::fuzz::Silent events;
  const quillovar::InvoiceStep step = quillovar::ProcessInvoice(
      scratch + "/inv.xml", {.keep_document = true}, events,
      quillovar::FileBytes(
          std::string_view(reinterpret_cast<const char*>(data), size)));
  if (!step.error && step.document != nullptr) {
    try {
      CheckPage(quillovar::RenderView(*step.document,
                                      quillovar::RequestForStep(step, "")));
    } catch (const quillovar::Error&) {
      // A page that cannot be made is reported, as in a run.
    }
  }
  quillovar::fuzz::CheckAndClearScratch();
  return 0;
}
