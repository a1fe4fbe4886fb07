// TPKCS7, the signed-data reader: the one reader of a PKCS#7 (CMS) signed
// data in DER or BER, whatever form the envelope came in (the forms decode
// to it: see envelope/forms.h). It gives back the content the envelope
// carries, byte for byte. The signature is not verified and no certificate
// is looked at.
//
// Three readers in turn, each taking only what the one before left: the BER
// walk (envelope/ber_walk.h), which finds the content without decoding the
// certificates; libcrypto, which decodes the whole structure and answers
// with its checks; and the walk again, for an envelope libcrypto refuses
// whose way to the content is sound, with the checks libcrypto would have
// made, so that a damaged envelope gets the answer the intact one gets.
#ifndef QUILLOVAR_ENVELOPE_SIGNED_DATA_H_
#define QUILLOVAR_ENVELOPE_SIGNED_DATA_H_

#include <optional>
#include <string_view>
#include <vector>

#include "platform/file_bytes.h"

namespace quillovar {

// What a signed data carries.
struct SignedDataContent {
  // The content, in pieces one after another (several for a BER content in
  // chunks). They lie in the envelope read, in the content given beside
  // it, or in storage when libcrypto had to copy them out.
  std::vector<std::string_view> pieces;
  std::optional<FileBytes> storage;
  // The envelope has indefinite lengths or a content in chunks.
  bool ber = false;
};

// A signed data, and for a detached signature (multipart/signed S/MIME) the
// content that travels beside it, which is then the content whatever the
// signed data holds.
struct SignedData {
  std::string_view der;
  std::optional<std::string_view> beside;
};

// The quick reader: the walk alone. nullopt for every envelope it is not
// sure libcrypto would hand the content out of.
std::optional<SignedDataContent> WalkSignedData(const SignedData& data);

// libcrypto's reader, then the walk for what libcrypto refuses. nullopt when
// neither finds signed data in der. Throws Error EOpenSSL, checking in this
// order: "Wrong PKCS7 format." (not signed data), "PKCS7 has no content." (a
// detached signature with nothing beside it), "No signature data." (no
// signer), "Error reading PKCS7 content." (a content that is not octets).
std::optional<SignedDataContent> ReadSignedDataWithLibcrypto(
    const SignedData& data);

// The quick reader, then the others.
std::optional<SignedDataContent> ReadSignedData(const SignedData& data);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_SIGNED_DATA_H_
