// The forms an envelope comes in, and reading bytes in the form they are
// in. The forms themselves, in the order they are tried, are the table in
// envelope/forms.cc; a new form is a row there and a reader beside it.
#ifndef QUILLOVAR_ENVELOPE_FORMS_H_
#define QUILLOVAR_ENVELOPE_FORMS_H_

#include <optional>
#include <string_view>
#include <vector>

#include "envelope/layer.h"
#include "platform/file_bytes.h"

namespace quillovar {

// What the bytes of a form are.
enum class FormRole {
  kPlain,     // the content itself: plain XML where an envelope might stand
  kEncoding,  // an encoding of bytes that are read again, from the top
  kEnvelope,  // signed data, whose content the reader gives
};

// What reading bytes in one form gives.
struct FormRead {
  // The layer read: its form, as a stable word (envelope/layer.h).
  EnvelopeLayer layer;
  FormRole role = FormRole::kEnvelope;
  // What was read, in pieces one after another. They lie in storage, or
  // in the bytes read when there is none.
  std::optional<FileBytes> storage;
  std::vector<std::string_view> pieces;
};

// Reads bytes in the form their first bytes say, or, when no form says or
// the one that says cannot read them, in the forms that look for
// themselves anywhere, as libcrypto's own reader does (DER, PEM, S/MIME).
// With base64_allowed false, Base64 text is not decoded again (a few rounds
// at most). Throws Error: EJVCLException "Base64: Incorrect string format"
// for Base64 text whose blank-free length is not a multiple of 4, the
// EOpenSSL errors of the signed-data reader (envelope/signed_data.h), and
// EOpenSSL "Unable to read PKCS7 file" when no form reads the bytes.
FormRead ReadForm(std::string_view bytes, bool base64_allowed,
                  const UnwrapOptions& options);

// True when the first bytes, after an optional UTF-8 byte order mark, are
// "<": plain XML, taken as the content itself.
bool StartsAsXml(std::string_view bytes);

// True when the first bytes say some form of envelope (Base64 text, DER,
// PEM, S/MIME): the content of an envelope is unwrapped again only then.
bool StartsAsEnvelope(std::string_view bytes);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_FORMS_H_
