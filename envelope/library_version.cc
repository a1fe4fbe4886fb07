/*
 * Returns the version text that libcrypto reports for itself when the program runs.
 */
#include "envelope/library_version.h"

#include <openssl/crypto.h>

namespace quillovar {

std::string CryptoLibraryVersion() { return OpenSSL_version(OPENSSL_VERSION); }

}  // namespace quillovar
