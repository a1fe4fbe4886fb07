// The S/MIME form: an envelope in a MIME message, either opaque (the signed
// data in Base64 as the body of an application/pkcs7-mime message) or
// multipart/signed (the content as the first part, the detached signature
// in Base64 as the second). Reading one gives the signed data in DER and,
// for multipart/signed, the content beside it, both exactly as libcrypto's
// SMIME_read_PKCS7 finds them; the signed-data reader (envelope/signed_data.h)
// then answers for every layout alike.
//
// The quick reader takes the MIME structure from envelope/mime_headers.h
// and envelope/multipart.h, which read it byte for byte as libcrypto does,
// and decodes the Base64 at memory speed where libcrypto reads line by line
// through a chain of streams. It takes only the shapes it can be sure of:
// one Content-Type header, strict Base64 in lines of at most 76 letters,
// nothing after it but line ends. The fallback takes every other shape with
// libcrypto's own Base64 decoding, or, where the headers leave libcrypto a
// choice (two Content-Type headers, say), with libcrypto's whole reader.
#ifndef QUILLOVAR_ENVELOPE_SMIME_H_
#define QUILLOVAR_ENVELOPE_SMIME_H_

#include <optional>
#include <string_view>

#include "platform/file_bytes.h"

namespace quillovar {

// What an S/MIME message carries.
struct SmimeMessage {
  bool multipart = false;
  // The signed data decoded from Base64: the envelope of an opaque message,
  // the detached signature of a multipart/signed one. Bytes after its first
  // DER object may follow, which no reader looks at.
  FileBytes der;
  // multipart/signed only: the first part as libcrypto hands it out (every
  // line end made CR LF, the line end before the boundary dropped). It lies
  // in the message when the part stands there as it is handed out, else in
  // content_storage.
  std::optional<std::string_view> content;
  std::optional<FileBytes> content_storage;
};

// The quick reader: nullopt for any shape it is not sure of.
std::optional<SmimeMessage> ReadPlainSmime(std::string_view message);

// The fallback: what libcrypto's S/MIME reader finds in the message, or
// nullopt where it finds no message. Throws Error EOpenSSL "Unable to
// create a file handle." when libcrypto cannot make a stream.
std::optional<SmimeMessage> ReadSmimeAnyShape(std::string_view message);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_SMIME_H_
