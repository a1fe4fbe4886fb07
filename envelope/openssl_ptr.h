// Ownership of libcrypto handles: one deleter for every type the envelope
// layer creates, and one alias. Wrap a handle in the statement that creates
// it; borrowed pointers (get0, members of a parsed structure) stay raw.
#ifndef QUILLOVAR_ENVELOPE_OPENSSL_PTR_H_
#define QUILLOVAR_ENVELOPE_OPENSSL_PTR_H_

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pkcs7.h>

#include <climits>
#include <memory>
#include <string_view>

#include "text/error.h"

namespace quillovar {

struct OpenSslFree {
  void operator()(BIO* p) const { BIO_free_all(p); }
  void operator()(PKCS7* p) const { PKCS7_free(p); }
  void operator()(ASN1_TYPE* p) const { ASN1_TYPE_free(p); }
  // Texts and buffers that libcrypto allocates for its caller (PEM names,
  // headers and bodies).
  void operator()(char* p) const { OPENSSL_free(p); }
  void operator()(unsigned char* p) const { OPENSSL_free(p); }
};

template <typename T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

// A read-only memory stream over bytes, which must outlive it, for the
// libcrypto readers that read from a stream. Callers leave bytes of
// INT_MAX or more to no stream: libcrypto cannot count them. Throws Error
// EOpenSSL "Unable to create a file handle." when libcrypto cannot make
// one.
inline OpenSslPtr<BIO> MemoryStream(std::string_view bytes) {
  OpenSslPtr<BIO> bio(
      BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (bio == nullptr) {
    throw Error("EOpenSSL", "Unable to create a file handle.");
  }
  return bio;
}

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_OPENSSL_PTR_H_
