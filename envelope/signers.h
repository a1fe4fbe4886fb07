// Who signed a signed data, as it says itself: its signer infos, and the
// certificates it carries for them. Nothing is verified: neither the
// signature, nor the certificate, nor its chain.
#ifndef QUILLOVAR_ENVELOPE_SIGNERS_H_
#define QUILLOVAR_ENVELOPE_SIGNERS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "envelope/layer.h"

namespace quillovar {

// One signer for each signer info of the signed-data ContentInfo in der
// (DER or BER), in order, with the certificate that the signer info names
// by issuer and serial number when the signed data carries it. Each part
// is read on its own, with libcrypto's decoders for names, numbers and
// times and never its certificate or key decoders, so that a part libcrypto
// cannot decode (a damaged envelope, a certificate current OpenSSL rejects)
// costs only that part: what cannot be read is nullopt. Never throws an
// Error.
std::vector<EnvelopeSigner> ReadSigners(std::string_view der);

// The Italian identifier that a certificate subject's serialNumber or
// organizationIdentifier value carries, in the form of its semantics
// identifier: "TINIT-RSSMRA80A01H501U" gives the fiscal code
// "RSSMRA80A01H501U", "VATIT-01234567890" the VAT number "IT01234567890";
// and in the older Italian form "IT:RSSMRA80A01H501U", a fiscal code too.
// Anything else gives nothing.
struct ItalianIdentifier {
  std::optional<std::string> fiscal_code;
  std::optional<std::string> vat_number;
};
ItalianIdentifier ItalianIdentifierOf(std::string_view value);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_SIGNERS_H_
