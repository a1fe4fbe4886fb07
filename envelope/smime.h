// A quick reader of S/MIME messages: the MIME structure is read here and
// the Base64 decoded at memory speed, where libcrypto's SMIME_read_PKCS7
// reads line by line through a chain of streams and copies the envelope
// several times over. It gives exactly what libcrypto's reader gives, and
// takes only the shapes it can be sure of: one Content-Type header, strict
// Base64 in lines of at most 76 letters, nothing after it but line ends.
// Anything else is left to libcrypto (nullopt), for its result or its error.
#ifndef QUILLOVAR_ENVELOPE_SMIME_H_
#define QUILLOVAR_ENVELOPE_SMIME_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_bytes.h"

namespace quillovar {

// What libcrypto's S/MIME reader reads from a message.
struct SmimeParts {
  // The signed data decoded from Base64: the envelope of an opaque
  // application/(x-)pkcs7-mime message, the signature of a multipart/signed
  // one. As with libcrypto, bytes after the first DER object are no part of
  // it.
  std::string der;
  // multipart/signed only: the first part, as libcrypto hands it out, every
  // line end made CR LF and the line end before the boundary dropped.
  std::optional<std::string> content;
};

// The parts of message, or nullopt when it is not one of the plain shapes.
std::optional<SmimeParts> ReadPlainSmime(std::string_view message);

// The envelope an S/MIME message carries, ready for the signed-data reader,
// in storage of its own: an opaque message's envelope as decoded; for
// multipart/signed, the detached signature with the first part put inside it as
// its content, so that one envelope holds what libcrypto's reader gives as two.
// Returns nullopt for anything ReadPlainSmime leaves to libcrypto, for a
// signature that is not plain detached signed data, and for a message that the
// readers tried before S/MIME might take (one that starts with "0", the
// first byte of DER, or holds a "-----BEGIN" line of PEM).
std::optional<FileBytes> DecodePlainSmime(std::string_view message);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_SMIME_H_
