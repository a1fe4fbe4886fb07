// The last resort for signed envelopes that libcrypto refuses to decode as a
// whole: a certificate that current OpenSSL rejects as malformed, or damage
// after the content (a wrong final end-of-contents byte). The content is
// found by walking the BER structure from the outside in, and certificates,
// signer details and everything after the content are never looked at.
#ifndef QUILLOVAR_ENVELOPE_BER_WALK_H_
#define QUILLOVAR_ENVELOPE_BER_WALK_H_

#include <optional>
#include <string>
#include <string_view>

namespace quillovar {

// Returns the encapsulated content of a signed-data ContentInfo in ber:
// definite and indefinite lengths are followed, and a content split into
// chunks (a constructed OCTET STRING, nested or not) is joined exactly.
// Returns nullopt when ber is not signed data, carries no content (a
// detached signature), or when any header or length on the way to the
// content's last byte is malformed or does not fit inside its parent: the
// walk never guesses and never returns part of a content.
std::optional<std::string> FindSignedContent(std::string_view ber);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_BER_WALK_H_
