// The PEM form: the envelope's DER in Base64 between a BEGIN and an END
// line whose label names an envelope ("PKCS7", "PKCS #7 SIGNED DATA" or
// "CMS"). Reading one gives the DER, which the signed-data reader
// (envelope/signed_data.h) then reads.
#ifndef QUILLOVAR_ENVELOPE_PEM_H_
#define QUILLOVAR_ENVELOPE_PEM_H_

#include <optional>
#include <string_view>

#include "platform/file_bytes.h"

namespace quillovar {

// The quick reader, for a PEM envelope written the plain way: the BEGIN
// line first, lines of strict
// Base64 and nothing else, and the matching END line. libcrypto's PEM
// reader gives the same bytes for such a text, but reads it line by line
// at a small fraction of the speed. nullopt for anything less plain
// (headers, other labels, stray characters).
std::optional<FileBytes> DecodePlainPem(std::string_view text);

// The fallback, libcrypto's PEM reader: the DER of the first block whose
// label names an envelope, wherever it stands in text, blocks of other
// labels (a certificate, say) passed over. nullopt when there is none, or
// when it does not decode. Throws Error EOpenSSL "Unable to create a file
// handle." when libcrypto cannot make a stream.
std::optional<FileBytes> DecodePemWithLibcrypto(std::string_view text);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_PEM_H_
