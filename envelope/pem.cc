#include "envelope/pem.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "envelope/openssl_ptr.h"
#include "envelope/strict_base64.h"

namespace quillovar {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";

bool IsEnvelopeLabel(std::string_view label) {
  return label == PEM_STRING_PKCS7 || label == PEM_STRING_PKCS7_SIGNED ||
         label == PEM_STRING_CMS;
}

}  // namespace

std::optional<FileBytes> DecodePlainPem(std::string_view text) {
  const size_t line_end = text.find('\n');
  if (!text.starts_with(kBegin) || line_end == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view first = text.substr(0, line_end);
  if (first.ends_with('\r')) first.remove_suffix(1);
  if (!first.ends_with(kDashes) ||
      first.size() < kBegin.size() + kDashes.size()) {
    return std::nullopt;
  }
  const std::string_view label = first.substr(
      kBegin.size(), first.size() - kBegin.size() - kDashes.size());
  if (!IsEnvelopeLabel(label)) {
    return std::nullopt;
  }
  const std::string end_line = "\n-----END " + std::string(label) + "-----";
  // Looked for from the back: the END line is near the end, and a second
  // block after it would only put dashes into the body, which then fails.
  const size_t end = text.rfind(end_line);
  if (end == std::string_view::npos || end < line_end) {
    return std::nullopt;
  }
  return DecodeStrictBase64(text.substr(line_end + 1, end - line_end),
                            SIZE_MAX);
}

std::optional<FileBytes> DecodePemWithLibcrypto(std::string_view text) {
  // libcrypto reads every line looking for a BEGIN line; a text without one
  // is passed over at memory speed instead.
  if (text.size() >= INT_MAX ||
      text.find("-----BEGIN ") == std::string_view::npos) {
    return std::nullopt;
  }
  const OpenSslPtr<BIO> in = MemoryStream(text);
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (PEM_read_bio(in.get(), &name, &header, &data, &length) != 1) {
      ERR_clear_error();
      return std::nullopt;
    }
    const OpenSslPtr<char> owned_name(name);
    const OpenSslPtr<char> owned_header(header);
    const OpenSslPtr<unsigned char> owned_data(data);
    if (IsEnvelopeLabel(name)) {
      return FileBytes(std::string_view(reinterpret_cast<const char*>(data),
                                        static_cast<size_t>(length)));
    }
    // A certificate or key before the envelope.
  }
}

}  // namespace quillovar
