// The content of a signed envelope found by walking its BER structure from
// the outside in, without decoding certificates or signer details.
//
// Two uses. First, the quick way for the common envelope: decoding the
// certificates makes libcrypto load its whole provider machinery, ten times
// the work of everything else a small invoice needs, and nothing here uses a
// certificate. Second, the last resort for envelopes that libcrypto refuses
// to decode as a whole: a certificate that current OpenSSL rejects as
// malformed, or damage after the content (a wrong final end-of-contents
// byte).
#ifndef QUILLOVAR_ENVELOPE_BER_WALK_H_
#define QUILLOVAR_ENVELOPE_BER_WALK_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_bytes.h"

namespace quillovar {

// The encapsulated content of a signed data, as the pieces of the envelope
// it is made of (one, for definite-length DER), so that a caller can keep a
// one-piece content where it lies.
struct SignedContent {
  std::vector<std::string_view> pieces;
  // True when the signed data goes on, after the content, with optional
  // certificates and revocation lists and a non-empty set of signer infos:
  // exactly the envelopes whose content libcrypto's reader hands out.
  bool signed_by_someone = false;
  // True when an indefinite length or a content in chunks stood on the way
  // to the content: the envelope is BER rather than DER.
  bool ber = false;
};

// Finds the encapsulated content of a signed-data ContentInfo in ber:
// definite and indefinite lengths are followed, and a content split into
// chunks (a constructed OCTET STRING, nested or not) is taken in order.
// Returns nullopt when ber is not signed data, carries no content (a
// detached signature), or when any header or length on the way to the
// content's last byte is malformed or does not fit inside its parent: the
// walk never guesses and never returns part of a content.
std::optional<SignedContent> FindSignedContent(std::string_view ber);

// For a signature whose content travels beside it (multipart/signed S/MIME):
// whether the signed-data ContentInfo in ber goes on, after its encapsulated
// content info (with or without a content of its own, which is not looked
// at), with optional certificates and revocation lists and a non-empty set
// of signer infos. nullopt when ber is not signed data or a header or length
// on the way to the encapsulated content info is malformed.
std::optional<bool> IsSignedBySomeone(std::string_view ber);

// True when the first element of ber has an indefinite length.
bool StartsWithIndefiniteLength(std::string_view ber);

// The pieces joined, in storage of their own.
FileBytes JoinPieces(std::span<const std::string_view> pieces);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_BER_WALK_H_
