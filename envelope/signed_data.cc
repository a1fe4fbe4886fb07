#include "envelope/signed_data.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>

#include <optional>
#include <utility>

#include "envelope/ber_walk.h"
#include "envelope/openssl_ptr.h"
#include "text/error.h"

namespace quillovar {
namespace {

[[noreturn]] void Fail(const char* message) {
  throw Error("EOpenSSL", message);
}

SignedDataContent Beside(const SignedData& data, bool ber) {
  return {{*data.beside}, std::nullopt, ber};
}

// The octets of the encapsulated content: plain data, or content of another
// type carried, as CMS does, in an OCTET STRING. The PKCS#7 content types
// parsed as structures of their own carry no octets to give back.
const ASN1_OCTET_STRING* EncapsulatedOctets(const PKCS7* contents) {
  switch (OBJ_obj2nid(contents->type)) {
    case NID_pkcs7_data:
      return contents->d.data;
    case NID_pkcs7_signed:
    case NID_pkcs7_enveloped:
    case NID_pkcs7_signedAndEnveloped:
    case NID_pkcs7_digest:
    case NID_pkcs7_encrypted:
      return nullptr;
    default: {
      const ASN1_TYPE* other = contents->d.other;
      if (other == nullptr || other->type != V_ASN1_OCTET_STRING) {
        return nullptr;
      }
      return other->value.octet_string;
    }
  }
}

// The content of what libcrypto decoded, after its checks.
SignedDataContent ContentOf(PKCS7* p7, const SignedData& data) {
  const bool ber = StartsWithIndefiniteLength(data.der);
  if (!PKCS7_type_is_signed(p7)) {
    Fail("Wrong PKCS7 format.");
  }
  if (PKCS7_get_detached(p7) && !data.beside.has_value()) {
    Fail("PKCS7 has no content.");
  }
  const STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
  if (signers == nullptr || sk_PKCS7_SIGNER_INFO_num(signers) <= 0) {
    Fail("No signature data.");
  }
  if (data.beside.has_value()) {
    return Beside(data, ber);
  }
  // The content is copied out directly rather than through PKCS7_dataInit,
  // whose chain would compute digests nobody checks.
  const ASN1_OCTET_STRING* octets = EncapsulatedOctets(p7->d.sign->contents);
  if (octets == nullptr) {
    Fail("Error reading PKCS7 content.");
  }
  FileBytes copy(std::string_view(
      reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
      static_cast<size_t>(ASN1_STRING_length(octets))));
  const std::string_view content = copy.view();
  return {{content}, std::move(copy), ber};
}

// The walk for an envelope libcrypto refused. The checks that libcrypto's
// structure would have met come first, so that a damaged envelope gets the
// answer the intact one gets.
std::optional<SignedDataContent> WalkRefused(const SignedData& data) {
  if (data.beside.has_value()) {
    const std::optional<bool> signed_by_someone = IsSignedBySomeone(data.der);
    if (!signed_by_someone.has_value()) {
      return std::nullopt;
    }
    if (!*signed_by_someone) {
      Fail("No signature data.");
    }
    return Beside(data, StartsWithIndefiniteLength(data.der));
  }
  std::optional<SignedContent> walked = FindSignedContent(data.der);
  if (!walked.has_value()) {
    return std::nullopt;
  }
  if (!walked->signed_by_someone) {
    Fail("No signature data.");
  }
  return SignedDataContent{std::move(walked->pieces), std::nullopt,
                           walked->ber};
}

}  // namespace

std::optional<SignedDataContent> WalkSignedData(const SignedData& data) {
  // The common envelope: its content found without libcrypto decoding the
  // certificates, which would make it load its whole provider machinery,
  // ten times the work of everything else a small invoice needs. The walk
  // takes exactly the envelopes whose content libcrypto's reader hands out.
  if (data.beside.has_value()) {
    if (IsSignedBySomeone(data.der) != true) {
      return std::nullopt;
    }
    return Beside(data, StartsWithIndefiniteLength(data.der));
  }
  std::optional<SignedContent> walked = FindSignedContent(data.der);
  if (!walked.has_value() || !walked->signed_by_someone) {
    return std::nullopt;
  }
  return SignedDataContent{std::move(walked->pieces), std::nullopt,
                           walked->ber};
}

std::optional<SignedDataContent> ReadSignedDataWithLibcrypto(
    const SignedData& data) {
  // Parsed in place: a stream would copy the whole envelope first.
  const auto* p = reinterpret_cast<const unsigned char*>(data.der.data());
  const OpenSslPtr<PKCS7> p7(
      d2i_PKCS7(nullptr, &p, static_cast<long>(data.der.size())));
  if (p7 != nullptr) {
    return ContentOf(p7.get(), data);
  }
  ERR_clear_error();
  return WalkRefused(data);
}

std::optional<SignedDataContent> ReadSignedData(const SignedData& data) {
  if (std::optional<SignedDataContent> walked = WalkSignedData(data)) {
    return walked;
  }
  return ReadSignedDataWithLibcrypto(data);
}

}  // namespace quillovar
