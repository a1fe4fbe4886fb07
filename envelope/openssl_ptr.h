// Ownership of libcrypto handles: one deleter for every type the envelope
// layer creates, and one alias. Wrap a handle in the statement that creates
// it; borrowed pointers (get0, members of a parsed structure) stay raw.
#ifndef QUILLOVAR_ENVELOPE_OPENSSL_PTR_H_
#define QUILLOVAR_ENVELOPE_OPENSSL_PTR_H_

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pkcs7.h>

#include <memory>

namespace quillovar {

struct OpenSslFree {
  void operator()(BIO* p) const { BIO_free_all(p); }
  void operator()(PKCS7* p) const { PKCS7_free(p); }
  // Texts and buffers that libcrypto allocates for its caller (PEM names,
  // headers and bodies).
  void operator()(char* p) const { OPENSSL_free(p); }
  void operator()(unsigned char* p) const { OPENSSL_free(p); }
};

template <typename T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_OPENSSL_PTR_H_
