// What the envelope step reports besides the content: the layers it
// unwrapped, and what a caller asks of it.
#ifndef QUILLOVAR_ENVELOPE_LAYER_H_
#define QUILLOVAR_ENVELOPE_LAYER_H_

#include <optional>
#include <string>
#include <vector>

namespace quillovar {

// One signer of a layer, as the envelope names it. Nothing here was
// verified: the signature, the certificate and its chain are never checked,
// so these are claims of whoever made the envelope. Each text is nullopt
// when the envelope does not carry it or it cannot be read.
struct EnvelopeSigner {
  // From the signer info: the certificate it names.
  std::optional<std::string> issuer;         // RFC 2253, UTF-8
  std::optional<std::string> serial_number;  // hexadecimal, upper case
  // From that certificate, when the envelope carries it.
  std::optional<std::string> subject;     // RFC 2253, UTF-8
  std::optional<std::string> not_before;  // "2019-01-31T23:59:59Z"
  std::optional<std::string> not_after;
  // The Italian identifiers the certificate's subject carries, in the
  // forms "TINIT-<fiscal code>" (or the older "IT:<fiscal code>") and
  // "VATIT-<number>" (serialNumber, or organizationIdentifier):
  // "RSSMRA80A01H501U", "IT01234567890".
  std::optional<std::string> fiscal_code;
  std::optional<std::string> vat_number;
  // The signing time among the signed attributes, when there is one.
  std::optional<std::string> signing_time;
};

// One layer unwrapped from an envelope file.
struct EnvelopeLayer {
  // The form the layer came in, a stable word: "xml" (plain XML where an
  // envelope might stand: the file itself, or what Base64 text decoded
  // to), "base64" (Base64 text of what the next layer is), "der", "ber"
  // (DER with indefinite lengths or a content in chunks), "pem",
  // "smime-opaque", "smime-multipart". The XML an envelope carries is its
  // content, no layer of its own.
  std::string form;
  // With UnwrapOptions::read_signers, for a layer of signed data: one for
  // each signer info, in order. Empty for the other forms, and when not
  // asked.
  std::vector<EnvelopeSigner> signers;
};

// What a caller asks of the envelope step besides the content and the
// forms. Every envelope layer's signed data passes through ContentOf in
// envelope/forms.cc with these options and its EnvelopeLayer at hand, while
// the signed data is still in memory: what else is read of a layer is read
// there.
struct UnwrapOptions {
  // Read each layer's signers. Only when asked: a run that reports nothing
  // about the signers does none of that work.
  bool read_signers = false;
};

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_LAYER_H_
