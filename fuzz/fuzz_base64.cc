// Differential: the decoders, with the AVX2 code and without it, whole or in
// pieces, must give exactly what stripping first and then decoding one
// character at a time gives, error for error; the strict decoder of
// envelopes, where it takes a text, what skipping every blank gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "envelope/strict_base64.h"
#include "text/base64.h"
#include "text/base64_testing.h"
#include "text/cpu.h"
#include "text/text_helpers.h"

namespace {

using quillovar::Blanks;

std::optional<std::string> Decode(std::string_view text, Blanks blanks) {
  std::unique_ptr<char[]> storage;
  const std::optional<size_t> size =
      quillovar::DecodeBase64(text, &storage, blanks);
  if (!size) return std::nullopt;
  return std::string(storage.get(), *size);
}

std::optional<std::string> DecodeInPieces(std::string_view text) {
  std::string out;
  if (!quillovar::DecodeBase64InPieces(text, [&](std::string_view piece) {
        out.append(piece);
        return true;
      })) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string stripped = quillovar::testing::StripBlanks(text);
  const std::optional<std::string> expected =
      quillovar::testing::ReferenceDecodeBase64(stripped);
  // Blanks always skipped: as stripped when the text has a line break.
  const std::optional<std::string> expected_skipping =
      quillovar::testing::ReferenceDecodeBase64(
          quillovar::testing::StripBlanks(std::string(text) + "\n"));
  for (bool wide : {false, true}) {
    quillovar::AllowAvx2(wide);
    if (Decode(text, Blanks::kSkipAcrossLines) != expected) std::abort();
    if (Decode(text, Blanks::kSkip) != expected_skipping) std::abort();
    if (DecodeInPieces(text) != expected) std::abort();
    const std::optional<size_t> measured = quillovar::DecodedBase64Size(text);
    if (measured.has_value() != expected.has_value()) std::abort();
    if (expected && *measured != expected->size()) std::abort();
    // Widths as S/MIME allows them, and any.
    for (const size_t width : {size_t{76}, SIZE_MAX}) {
      const std::optional<quillovar::FileBytes> strict =
          quillovar::DecodeStrictBase64(text, width);
      if (strict &&
          (!expected_skipping || strict->view() != *expected_skipping)) {
        std::abort();
      }
    }
  }
  if (expected && expected->size() > stripped.size()) std::abort();
  quillovar::CleanFileName(text);
  return 0;
}
