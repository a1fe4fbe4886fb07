// Differential: a document parsed with its long plain runs shortened must
// give the same tree, texts, values and errors as when Expat sees every byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "invoice/xml_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (quillovar::DumpParse(bytes, true) != quillovar::DumpParse(bytes, false)) {
    std::abort();
  }
  return 0;
}
