#include "envelope/unwrap.h"

#include "text/error.h"

namespace quillovar {

void InitCryptoLibrary() {}

std::string UnwrapEnvelope(const std::string&, const std::string&) {
  throw Error("EOpenSSL", "Unable to read PKCS7 file");
}

}  // namespace quillovar
