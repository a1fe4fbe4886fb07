// Differential: decoding with blanks skipped in place must give exactly what
// stripping first and decoding then gives, error for error, with the AVX2
// code and without it, whole or in pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/base64.h"
#include "text/cpu.h"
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

bool DecodeInPieces(std::string_view text, std::string* out) {
  out->clear();
  return quillovar::DecodeBase64OfStrippedInPieces(text, [&](std::string_view piece) {
    out->append(piece);
    return true;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string plain;
  quillovar::AllowAvx2(false);
  const bool plain_ok = Decode(text, false, &plain);
  for (bool wide : {false, true}) {
    quillovar::AllowAvx2(wide);
    std::string fused, pieces;
    const bool fused_ok = Decode(text, true, &fused);
    const bool pieces_ok = DecodeInPieces(text, &pieces);
    if (fused_ok != plain_ok || fused != plain) std::abort();
    if (pieces_ok != plain_ok || (plain_ok && pieces != plain)) std::abort();
    if (quillovar::MeasureBase64OfStripped(text).has_value() != plain_ok) std::abort();
  }
  if (plain_ok && plain.size() > quillovar::StripBlanks(text).size()) std::abort();
  quillovar::CleanFileName(text);
  return 0;
}
