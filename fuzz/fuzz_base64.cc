// Differential: decoding with blanks skipped in place must give exactly what
// stripping first and decoding then gives, error for error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/base64.h"
#include "text/error.h"
#include "text/text_helpers.h"

namespace {

bool Decode(std::string_view text, bool fused, std::string* out) {
  try {
    *out = fused ? quillovar::DecodeBase64OfStripped(text)
                 : quillovar::DecodeBase64(quillovar::StripBlanks(text));
    return true;
  } catch (const quillovar::Error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string fused, plain;
  const bool fused_ok = Decode(text, true, &fused);
  const bool plain_ok = Decode(text, false, &plain);
  if (fused_ok != plain_ok || fused != plain) std::abort();
  if (plain_ok && plain.size() > quillovar::StripBlanks(text).size()) std::abort();
  quillovar::CleanFileName(text);
  return 0;
}
