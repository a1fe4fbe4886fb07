// The comparison that the S/MIME test and fuzz target make between the quick
// reader and libcrypto's own. Header-only, so that both use it without a
// library.
#ifndef QUILLOVAR_ENVELOPE_SMIME_TESTING_H_
#define QUILLOVAR_ENVELOPE_SMIME_TESTING_H_

#include <openssl/err.h>
#include <openssl/pkcs7.h>

#include <optional>
#include <string>
#include <string_view>

#include "envelope/openssl_ptr.h"
#include "envelope/signed_data.h"
#include "envelope/smime.h"
#include "text/error.h"

namespace quillovar::testing {

// A parsed envelope encoded again: two reads agree when these bytes do.
inline std::optional<std::string> Reencoded(const PKCS7* p7) {
  if (p7 == nullptr) {
    return std::nullopt;
  }
  unsigned char* out = nullptr;
  const int n = i2d_PKCS7(p7, &out);
  if (n < 0) {
    ERR_clear_error();
    return std::nullopt;
  }
  OpenSslPtr<unsigned char> owned(out);
  return std::string(reinterpret_cast<const char*>(out),
                     static_cast<size_t>(n));
}

inline std::optional<std::string> ReencodedDer(std::string_view der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  const OpenSslPtr<PKCS7> p7(
      d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
  ERR_clear_error();
  return Reencoded(p7.get());
}

// What SMIME_read_PKCS7 reads from message: nullopt when it fails.
inline std::optional<SmimeParts> ReadWithLibcrypto(std::string_view message) {
  const OpenSslPtr<BIO> in(
      BIO_new_mem_buf(message.data(), static_cast<int>(message.size())));
  BIO* content = nullptr;
  const OpenSslPtr<PKCS7> p7(SMIME_read_PKCS7(in.get(), &content));
  const OpenSslPtr<BIO> owned_content(content);
  ERR_clear_error();
  std::optional<std::string> der = Reencoded(p7.get());
  if (!der.has_value()) {
    return std::nullopt;
  }
  SmimeParts parts{std::move(*der), std::nullopt};
  if (content != nullptr) {
    parts.content.emplace();
    char buffer[4096];
    int n = 0;
    while ((n = BIO_read(content, buffer, sizeof buffer)) > 0) {
      parts.content->append(buffer, static_cast<size_t>(n));
    }
  }
  return parts;
}

// The content, or the error's kind and message, that the signed-data reader
// gives for bytes.
inline std::string ReaderResult(std::string_view bytes) {
  try {
    return "content " + std::string(ReadSignedContent(bytes).view());
  } catch (const Error& e) {
    return "error " + e.kind() + " " + e.message();
  }
}

// Empty when the quick reader agrees with libcrypto on message, else what
// differs. Where the quick reader takes a message, libcrypto must read the
// same envelope and the same content from it, and the envelope handed to the
// signed-data reader must give what libcrypto's reading of the message gives.
// The one difference allowed: an envelope whose DER libcrypto cannot decode
// fails as S/MIME, while as DER it may be walked for its content, as every
// envelope libcrypto refuses is.
inline std::string CompareWithLibcrypto(std::string_view message) {
  const std::optional<SmimeParts> quick = ReadPlainSmime(message);
  const std::optional<FileBytes> envelope = DecodePlainSmime(message);
  if (!quick.has_value()) {
    return envelope.has_value() ? "decoded what it does not read" : "";
  }
  const std::optional<SmimeParts> expected = ReadWithLibcrypto(message);
  const std::optional<std::string> quick_der = ReencodedDer(quick->der);
  if (!expected.has_value()) {
    return quick_der.has_value() ? "read what libcrypto refuses" : "";
  }
  if (quick_der != expected->der) {
    return "another envelope than libcrypto's";
  }
  if (quick->content != expected->content) {
    return "another content than libcrypto's";
  }
  if (envelope.has_value() &&
      ReaderResult(envelope->view()) != ReaderResult(message)) {
    return "the envelope handed on reads otherwise than the message";
  }
  return "";
}

}  // namespace quillovar::testing

#endif  // QUILLOVAR_ENVELOPE_SMIME_TESTING_H_
