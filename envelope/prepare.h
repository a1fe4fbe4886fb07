// Envelope preparation: tells the shapes a ".p7m" file comes in apart by its
// first bytes. Signed invoices circulate as the envelope itself (binary DER,
// PEM text, an S/MIME message), as that envelope written out as Base64 text,
// and now and then as the plain XML with a ".p7m" name.
#ifndef QUILLOVAR_ENVELOPE_PREPARE_H_
#define QUILLOVAR_ENVELOPE_PREPARE_H_

#include <string>
#include <string_view>

#include "platform/file_bytes.h"

namespace quillovar {

// True when the first bytes, after an optional UTF-8 byte order mark, are
// "<": plain XML, taken as the content itself.
bool StartsAsXml(std::string_view bytes);

// True when bytes may be an envelope: Base64 text, DER (a SEQUENCE first),
// PEM, or an S/MIME message. Used on the content of an envelope, which is
// usually XML but may be a further envelope.
bool LooksLikeEnvelope(std::string_view bytes);

// Returns the envelope that bytes hold, ready for the signed-data reader.
// Base64 text is taken up to its first NUL, freed of the byte order mark and
// of every byte of value 32 or less, and decoded in memory, again while the
// result is Base64 text itself (a few rounds at most); a PEM envelope written
// the plain way (one envelope label, strict Base64 lines) is decoded to its
// DER, and an S/MIME message of the plain shapes to the envelope it carries
// (envelope/smime.h); anything else is bytes without a leading byte order
// mark, which no envelope form begins with. Decoded text lives in storage of
// its own, and bytes is freed as soon as it is decoded. Throws Error
// EStringListError "List index out of bounds (0)" when bytes hold no line at
// all (empty, or a NUL first), and EJVCLException "Base64: Incorrect string
// format" when the blank-free length of Base64 text is not a multiple of 4.
FileBytes PrepareEnvelope(FileBytes bytes);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_PREPARE_H_
