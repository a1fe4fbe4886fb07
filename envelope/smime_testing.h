// The comparison that the S/MIME test and fuzz target make between the S/MIME
// readers and libcrypto's own. Header-only, so that both use it without a
// library.
#ifndef QUILLOVAR_ENVELOPE_SMIME_TESTING_H_
#define QUILLOVAR_ENVELOPE_SMIME_TESTING_H_

#include <openssl/err.h>
#include <openssl/objects.h>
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

// What a reader of S/MIME found in a message, in plain strings.
struct SmimeParts {
  std::string der;
  std::optional<std::string> content;
  bool operator==(const SmimeParts&) const = default;
};

inline std::optional<SmimeParts> PartsOf(
    const std::optional<SmimeMessage>& message) {
  if (!message.has_value()) {
    return std::nullopt;
  }
  SmimeParts parts{std::string(message->der.view()), std::nullopt};
  if (message->content.has_value()) {
    parts.content = std::string(*message->content);
  }
  return parts;
}

inline std::string ReadAll(BIO* stream) {
  std::string bytes;
  char buffer[4096];
  int n = 0;
  while ((n = BIO_read(stream, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// The answer libcrypto alone gives for message: SMIME_read_PKCS7, then the
// checks the signed-data reader makes, then the content ("content ...",
// "error ..."), or "unreadable". der, when given, receives the envelope it
// read, encoded again, and content what came beside it.
inline std::string LibcryptoAnswer(std::string_view message,
                                   std::optional<SmimeParts>* read = nullptr) {
  const OpenSslPtr<BIO> in(
      BIO_new_mem_buf(message.data(), static_cast<int>(message.size())));
  BIO* beside = nullptr;
  const OpenSslPtr<PKCS7> p7(SMIME_read_PKCS7(in.get(), &beside));
  const OpenSslPtr<BIO> owned_beside(beside);
  ERR_clear_error();
  const std::optional<std::string> der = Reencoded(p7.get());
  if (!der.has_value()) {
    return "unreadable";
  }
  std::optional<std::string> content;
  if (beside != nullptr) {
    content = ReadAll(beside);
  }
  if (read != nullptr) {
    *read = SmimeParts{*der, content};
  }
  if (!PKCS7_type_is_signed(p7.get())) {
    return "error Wrong PKCS7 format.";
  }
  if (PKCS7_get_detached(p7.get()) && !content.has_value()) {
    return "error PKCS7 has no content.";
  }
  const STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
  if (signers == nullptr || sk_PKCS7_SIGNER_INFO_num(signers) <= 0) {
    return "error No signature data.";
  }
  if (content.has_value()) {
    return "content " + *content;
  }
  const PKCS7* contents = p7->d.sign->contents;
  const int type = OBJ_obj2nid(contents->type);
  const ASN1_OCTET_STRING* octets =
      type == NID_pkcs7_data ? contents->d.data
      : type == NID_pkcs7_signed || type == NID_pkcs7_enveloped ||
              type == NID_pkcs7_signedAndEnveloped ||
              type == NID_pkcs7_digest || type == NID_pkcs7_encrypted ||
              contents->d.other == nullptr ||
              contents->d.other->type != V_ASN1_OCTET_STRING
          ? nullptr
          : contents->d.other->value.octet_string;
  if (octets == nullptr) {
    return "error Error reading PKCS7 content.";
  }
  return "content " +
         std::string(
             reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
             static_cast<size_t>(ASN1_STRING_length(octets)));
}

// The answer the signed-data reader gives for what an S/MIME reader found.
inline std::string Answer(const std::optional<SmimeMessage>& message) {
  if (!message.has_value()) {
    return "unreadable";
  }
  try {
    const std::optional<SignedDataContent> read =
        ReadSignedData({message->der.view(), message->content});
    if (!read.has_value()) {
      return "unreadable";
    }
    std::string content = "content ";
    for (std::string_view piece : read->pieces) content += piece;
    return content;
  } catch (const Error& e) {
    return "error " + e.message();
  }
}

// Empty when the S/MIME readers agree with libcrypto on message, else what
// differs. Where libcrypto reads a message, the fallback must find the same
// envelope and content in it, and the answer must be libcrypto's. Where the
// quick reader takes a message, it must find what the fallback finds. The
// one difference allowed: an envelope whose DER libcrypto cannot decode is
// refused by libcrypto, while the signed-data reader may walk it for its
// content, as it walks every envelope libcrypto refuses.
inline std::string CompareWithLibcrypto(std::string_view message) {
  const std::optional<SmimeMessage> quick = ReadPlainSmime(message);
  const std::optional<SmimeMessage> fallback = ReadSmimeAnyShape(message);
  std::optional<SmimeParts> expected;
  const std::string expected_answer = LibcryptoAnswer(message, &expected);
  if (quick.has_value() && PartsOf(quick) != PartsOf(fallback)) {
    return "the quick reader finds another message than the fallback";
  }
  if (!expected.has_value()) {
    if (fallback.has_value() && ReencodedDer(fallback->der.view())) {
      return "read what libcrypto refuses";
    }
    return "";
  }
  if (!fallback.has_value()) {
    return "missed what libcrypto reads";
  }
  if (ReencodedDer(fallback->der.view()) != expected->der) {
    return "another envelope than libcrypto's";
  }
  if (PartsOf(fallback)->content != expected->content) {
    return "another content than libcrypto's";
  }
  if (Answer(fallback) != expected_answer) {
    return "another answer than libcrypto's";
  }
  return "";
}

}  // namespace quillovar::testing

#endif  // QUILLOVAR_ENVELOPE_SMIME_TESTING_H_
