// What the envelope step reports besides the content: the layers it
// unwrapped, and what a caller asks of it.
#ifndef QUILLOVAR_ENVELOPE_LAYER_H_
#define QUILLOVAR_ENVELOPE_LAYER_H_

#include <string>

namespace quillovar {

// One layer unwrapped from an envelope file.
struct EnvelopeLayer {
  // The form the layer came in, a stable word: "xml" (plain XML where an
  // envelope might stand: the file itself, or what Base64 text decoded
  // to), "base64" (Base64 text of what the next layer is), "der", "ber"
  // (DER with indefinite lengths or a content in chunks), "pem",
  // "smime-opaque", "smime-multipart". The XML an envelope carries is its
  // content, no layer of its own.
  std::string form;
  // What else is read of a layer goes here, when UnwrapOptions asks for it.
};

// What a caller asks of the envelope step besides the content and the
// forms. Nothing yet. The place for more: every envelope layer's signed
// data passes through ContentOf in envelope/forms.cc with these options and
// its EnvelopeLayer at hand, while the signed data is still in memory; a
// layer's signers (subject, issuer, serial number, validity, signing time)
// are read there, with libcrypto and only when asked, since decoding
// certificates costs more than the rest of a small run.
struct UnwrapOptions {};

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_LAYER_H_
