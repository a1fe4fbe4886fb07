// TPKCS7, the signed-data reader: reads a PKCS#7 (CMS) signed envelope held
// in memory and gives back the content it carries, byte for byte. The
// signature is not verified and no certificate is looked at.
#ifndef QUILLOVAR_ENVELOPE_SIGNED_DATA_H_
#define QUILLOVAR_ENVELOPE_SIGNED_DATA_H_

#include <openssl/bio.h>
#include <openssl/pkcs7.h>

#include <optional>
#include <string>
#include <string_view>

#include "envelope/openssl_ptr.h"

namespace quillovar {

class TPKCS7 {
 public:
  TPKCS7() = default;
  TPKCS7(const TPKCS7&) = delete;
  TPKCS7& operator=(const TPKCS7&) = delete;

  // Reads the envelope in bytes, trying binary DER (definite or indefinite
  // lengths), then PEM (labels "PKCS7", "PKCS #7 SIGNED DATA" and "CMS"),
  // then S/MIME (opaque, or multipart/signed with its content beside the
  // signature). A DER or PEM envelope that libcrypto refuses as a whole is
  // walked for its content (see envelope/ber_walk.h). Nothing read refers to
  // bytes afterwards, so the caller may free it at once.
  // Throws Error EOpenSSL "Unable to read PKCS7 file" when no form reads, or
  // "Unable to create a file handle." when libcrypto cannot wrap the bytes.
  void ReadEnvelope(std::string_view bytes);

  // Puts the content into *content, replacing what it held and reusing its
  // memory: giving the buffer that held the envelope, once read, saves a
  // fresh allocation of the content's size. Throws Error EOpenSSL, checking
  // in this order:
  // "No PKCS7 content." (nothing was read), "Wrong PKCS7 format." (not signed
  // data), "PKCS7 has no content." (a detached signature without its
  // content), "No signature data." (no signer), "Error reading PKCS7
  // content." (a content that cannot be read out).
  void ExtractContent(std::string* content);

 private:
  bool ReadDer(std::string_view bytes);
  bool ReadPem(std::string_view bytes);
  bool ReadSmime(std::string_view bytes);

  OpenSslPtr<PKCS7> signed_data_;
  // The content of a multipart/signed S/MIME message, beside the signature.
  OpenSslPtr<BIO> detached_content_;
  // The content found by walking an envelope libcrypto refused.
  std::optional<std::string> walked_content_;
};

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_SIGNED_DATA_H_
