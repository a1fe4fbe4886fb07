#ifndef QUILLOVAR_ENVELOPE_UNWRAP_H_
#define QUILLOVAR_ENVELOPE_UNWRAP_H_

#include <string>
#include <string_view>
#include <vector>

#include "envelope/layer.h"
#include "platform/file_bytes.h"

namespace quillovar {

// What the envelope step gives: the content, the layers it unwrapped to
// get it, outermost first, and the file the content was written to.
struct Unwrapped {
  FileBytes content;
  std::vector<EnvelopeLayer> layers;
  std::string written;  // ContentNames::xml or ContentNames::other
};

// Where an envelope's content is written. Most ".p7m" files are signed
// documents of other kinds (contratto.pdf.p7m), and the desktop hands them
// all to the program: a content that is not XML goes to other, under the
// document's own name, when other is not empty; everything else goes to xml.
struct ContentNames {
  std::string xml;
  std::string other = {};
};

// True when bytes begin as XML: after an optional byte order mark (UTF-8,
// or UTF-16 in either byte order) and blanks, the first character is "<".
bool IsXmlContent(std::string_view bytes);

// Writes the content of the signed envelope at envelope_name into the file
// names.xml, or names.other (see ContentNames), as an AtomicFile: it takes
// that name only when complete. Returns the content (often a view of the
// envelope file's own bytes, or of the file just written) with the layers
// and the name written. The signature is not verified. libcrypto is
// prepared on first use, without its configuration file (Error Exception
// when it cannot be). Throws Error on failure: EFOpenError "Cannot open file
// "<absolute path>". <reason>" when the envelope cannot be read, the errors
// of UnwrapEnvelopeBytes, EOpenSSL "Error creating output file." when the
// file cannot be created, and EWriteError "Cannot write file "<absolute
// path>". <reason>" when a write fails; the file then keeps what it held
// before.
Unwrapped UnwrapEnvelope(const std::string& envelope_name,
                         const ContentNames& names,
                         const UnwrapOptions& options = {});

// The content of the envelope held in envelope, which it consumes (its
// memory is freed as soon as it has been read), with the layers. The
// envelope may be in any form of envelope/forms.h; a file that is plain XML
// is its own content. When the content is itself an envelope (signed
// twice, or Base64 text once more) it is unwrapped again, a few layers at
// most; a content that only looks like one is kept as it is. Throws Error:
// EStringListError "List index out of bounds (0)" when the envelope holds
// no line at all (empty, or a NUL first), the errors of ReadForm
// (envelope/forms.h), and EOpenSSL "Too many nested PKCS7 envelopes (more
// than 4)." when the content is still an envelope after that many.
Unwrapped UnwrapEnvelopeBytes(FileBytes envelope,
                              const UnwrapOptions& options = {});

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_UNWRAP_H_
