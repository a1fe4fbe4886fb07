// TPKCS7, the signed-data reader: reads a PKCS#7 (CMS) signed envelope held
// in memory and gives back the content it carries, byte for byte. The
// signature is not verified and no certificate is looked at.
#ifndef QUILLOVAR_ENVELOPE_SIGNED_DATA_H_
#define QUILLOVAR_ENVELOPE_SIGNED_DATA_H_

#include <string_view>

#include "platform/file_bytes.h"

namespace quillovar {

// Reads the envelope in bytes and returns its content, in storage of its
// own: nothing returned refers to bytes, so the caller may free them at
// once. The forms are tried in turn: binary DER (definite or indefinite
// lengths), PEM (labels "PKCS7", "PKCS #7 SIGNED DATA" and "CMS"), S/MIME
// (opaque, or multipart/signed with its content beside the signature). A DER
// or PEM envelope that libcrypto refuses as a whole is walked for its
// content (see envelope/ber_walk.h). Throws Error EOpenSSL, checking in this
// order: "Unable to create a file handle." (libcrypto cannot wrap the
// bytes), "Unable to read PKCS7 file" (no form reads), "Wrong PKCS7 format."
// (not signed data), "PKCS7 has no content." (a detached signature without
// its content), "No signature data." (no signer), "Error reading PKCS7
// content." (a content that cannot be read out).
FileBytes ReadSignedContent(std::string_view bytes);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_SIGNED_DATA_H_
