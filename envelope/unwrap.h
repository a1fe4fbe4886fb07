#ifndef QUILLOVAR_ENVELOPE_UNWRAP_H_
#define QUILLOVAR_ENVELOPE_UNWRAP_H_

#include <string>

namespace quillovar {

// Prepares libcrypto for reading envelopes: error texts, all ciphers and
// digests, no configuration file. Call once, before UnwrapEnvelope.
void InitCryptoLibrary();

// Writes the XML content of the signed envelope at envelope_name into the
// file xml_name (through a temporary file, renamed into place) and returns
// the content. The signature is not verified. Throws Error on failure.
std::string UnwrapEnvelope(const std::string& envelope_name,
                           const std::string& xml_name);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_UNWRAP_H_
