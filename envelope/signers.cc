#include "envelope/signers.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <ctime>

#include "envelope/ber_element.h"
#include "envelope/ber_walk.h"
#include "envelope/openssl_ptr.h"

namespace quillovar {
namespace {

using ber::Bytes;

// First bytes of the elements told apart here (low tags, as DER writes
// them).
constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kContextZero = 0xA0;  // [0], constructed

// OBJECT 1.2.840.113549.1.9.5, the signing-time attribute, whole.
constexpr std::string_view kSigningTimeType(
    "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x09\x05", 11);

unsigned char FirstByte(std::string_view whole) {
  return whole.empty() ? 0 : static_cast<unsigned char>(whole[0]);
}

// The parts of a certificate that name it and its holder, each a whole
// element; empty when not found.
struct Certificate {
  std::string_view serial;
  std::string_view issuer;
  std::string_view not_before;
  std::string_view not_after;
  std::string_view subject;
};

// The parts of a signer info read here, likewise.
struct SignerInfo {
  std::string_view issuer;
  std::string_view serial;
  std::string_view signing_time;
};

// Reads the parts of one signed data. A libcrypto call that fails leaves
// its reason on the error queue, which is cleared at the end only then:
// touching the queue otherwise makes libcrypto load every error text, more
// work than reading the signers.
class SignerReader {
 public:
  ~SignerReader() {
    if (failed_) {
      ERR_clear_error();
    }
  }

  // The children of the constructed element whole, each whole: as many as
  // could be read.
  std::vector<std::string_view> Children(std::string_view whole) {
    std::vector<std::string_view> children;
    Bytes pos = reinterpret_cast<Bytes>(whole.data());
    const Bytes end = pos + whole.size();
    ber::Element e;
    const bool read =
        ber::ReadHeader(&pos, end, &e) && e.constructed &&
        ber::ForEachChild(&pos, end, e, [&](std::string_view child) {
          children.push_back(child);
        });
    failed_ |= !read;
    return children;
  }

  Certificate ReadCertificate(std::string_view whole) {
    Certificate certificate;
    const std::vector<std::string_view> outer = Children(whole);
    if (outer.empty()) {
      return certificate;
    }
    std::vector<std::string_view> fields = Children(outer[0]);
    if (!fields.empty() && FirstByte(fields[0]) == kContextZero) {
      fields.erase(fields.begin());  // the version
    }
    // serial, signature algorithm, issuer, validity, subject, ...
    if (fields.size() < 5) {
      return certificate;
    }
    certificate.serial = fields[0];
    certificate.issuer = fields[2];
    certificate.subject = fields[4];
    const std::vector<std::string_view> validity = Children(fields[3]);
    if (validity.size() == 2) {
      certificate.not_before = validity[0];
      certificate.not_after = validity[1];
    }
    return certificate;
  }

  SignerInfo ReadSignerInfo(std::string_view whole) {
    SignerInfo info;
    // version, signer identifier, digest algorithm, [0] signed attributes,
    // ...
    const std::vector<std::string_view> fields = Children(whole);
    if (fields.size() >= 2 && FirstByte(fields[1]) == kSequence) {
      // Issuer and serial number; a subject key identifier names no
      // certificate by those.
      const std::vector<std::string_view> id = Children(fields[1]);
      if (id.size() == 2) {
        info.issuer = id[0];
        info.serial = id[1];
      }
    }
    if (fields.size() >= 4 && FirstByte(fields[3]) == kContextZero) {
      for (std::string_view attribute : Children(fields[3])) {
        const std::vector<std::string_view> type_and_values =
            Children(attribute);
        if (type_and_values.size() == 2 &&
            type_and_values[0] == kSigningTimeType) {
          const std::vector<std::string_view> values =
              Children(type_and_values[1]);
          if (!values.empty()) info.signing_time = values[0];
        }
      }
    }
    return info;
  }

  // RFC 2253, with characters beyond ASCII as UTF-8 rather than escaped.
  std::optional<std::string> NameText(const X509_NAME* name) {
    constexpr unsigned long kFlags = XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB;
    OpenSslPtr<BIO> out(BIO_new(BIO_s_mem()));
    if (out == nullptr || X509_NAME_print_ex(out.get(), name, 0, kFlags) < 0) {
      failed_ = true;
      return std::nullopt;
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(size));
  }

  OpenSslPtr<X509_NAME> Name(std::string_view whole) {
    return Decode<X509_NAME>(whole, d2i_X509_NAME);
  }

  std::optional<std::string> HexNumber(std::string_view whole) {
    const OpenSslPtr<ASN1_STRING> number =
        Decode<ASN1_STRING>(whole, d2i_ASN1_INTEGER);
    if (number == nullptr) return std::nullopt;
    const OpenSslPtr<BIGNUM> value(ASN1_INTEGER_to_BN(number.get(), nullptr));
    const OpenSslPtr<char> hex(value ? BN_bn2hex(value.get()) : nullptr);
    if (hex == nullptr) {
      failed_ = true;
      return std::nullopt;
    }
    return std::string(hex.get());
  }

  // UTCTime or GeneralizedTime as ISO 8601 in UTC: "2019-01-31T23:59:59Z".
  std::optional<std::string> TimeText(std::string_view whole) {
    const OpenSslPtr<ASN1_STRING> time =
        Decode<ASN1_STRING>(whole, d2i_ASN1_TIME);
    if (time == nullptr) return std::nullopt;
    std::tm parts{};
    char text[32];
    if (ASN1_TIME_to_tm(time.get(), &parts) != 1 ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0) {
      failed_ = true;
      return std::nullopt;
    }
    return std::string(text);
  }

  // The certificate of issuer and serial, as libcrypto matches names: the
  // same attributes with the same texts, whatever string types encode them
  // (a signer info may write PrintableString where its certificate writes
  // UTF8String). nullptr when none is.
  const Certificate* CertificateOf(const std::vector<Certificate>& certificates,
                                   const SignerInfo& info,
                                   const X509_NAME* issuer,
                                   const std::optional<std::string>& serial) {
    // Most envelopes write both alike: no name to decode then.
    for (const Certificate& certificate : certificates) {
      if (!info.serial.empty() && certificate.serial == info.serial &&
          certificate.issuer == info.issuer) {
        return &certificate;
      }
    }
    if (issuer == nullptr || !serial) return nullptr;
    for (const Certificate& certificate : certificates) {
      if (HexNumber(certificate.serial) != serial) continue;
      const OpenSslPtr<X509_NAME> name = Name(certificate.issuer);
      if (name != nullptr && X509_NAME_cmp(name.get(), issuer) == 0) {
        return &certificate;
      }
    }
    return nullptr;
  }

  // The Italian identifiers among the values of the subject's serialNumber
  // and organizationIdentifier attributes.
  ItalianIdentifier IdentifierOf(const X509_NAME* subject) {
    ItalianIdentifier found;
    for (const int nid : {NID_serialNumber, NID_organizationIdentifier}) {
      for (int i = X509_NAME_get_index_by_NID(subject, nid, -1); i >= 0;
           i = X509_NAME_get_index_by_NID(subject, nid, i)) {
        unsigned char* utf8 = nullptr;
        const int size = ASN1_STRING_to_UTF8(
            &utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i)));
        const OpenSslPtr<unsigned char> owned(utf8);
        if (size < 0) {
          failed_ = true;
          continue;
        }
        ItalianIdentifier one = ItalianIdentifierOf(std::string_view(
            reinterpret_cast<const char*>(utf8), static_cast<size_t>(size)));
        if (!found.fiscal_code) found.fiscal_code = std::move(one.fiscal_code);
        if (!found.vat_number) found.vat_number = std::move(one.vat_number);
      }
    }
    return found;
  }

 private:
  template <typename T, typename Decoder>
  OpenSslPtr<T> Decode(std::string_view whole, Decoder d2i) {
    if (whole.empty()) return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(whole.data());
    OpenSslPtr<T> decoded(d2i(nullptr, &p, static_cast<long>(whole.size())));
    failed_ |= decoded == nullptr;
    return decoded;
  }

  bool failed_ = false;
};

// Fills in what the certificate says of its holder.
void AddCertificate(SignerReader& reader, const Certificate& certificate,
                    EnvelopeSigner* signer) {
  signer->not_before = reader.TimeText(certificate.not_before);
  signer->not_after = reader.TimeText(certificate.not_after);
  const OpenSslPtr<X509_NAME> subject = reader.Name(certificate.subject);
  if (subject == nullptr) {
    return;
  }
  signer->subject = reader.NameText(subject.get());
  ItalianIdentifier identifier = reader.IdentifierOf(subject.get());
  signer->fiscal_code = std::move(identifier.fiscal_code);
  signer->vat_number = std::move(identifier.vat_number);
}

}  // namespace

std::vector<EnvelopeSigner> ReadSigners(std::string_view der) {
  const SignerParts parts = FindSignerParts(der);
  SignerReader reader;
  std::vector<Certificate> certificates;
  for (std::string_view whole : parts.certificates) {
    certificates.push_back(reader.ReadCertificate(whole));
  }
  std::vector<EnvelopeSigner> signers;
  for (std::string_view whole : parts.signer_infos) {
    const SignerInfo info = reader.ReadSignerInfo(whole);
    EnvelopeSigner signer;
    const OpenSslPtr<X509_NAME> issuer = reader.Name(info.issuer);
    if (issuer != nullptr) signer.issuer = reader.NameText(issuer.get());
    signer.serial_number = reader.HexNumber(info.serial);
    signer.signing_time = reader.TimeText(info.signing_time);
    if (const Certificate* certificate = reader.CertificateOf(
            certificates, info, issuer.get(), signer.serial_number)) {
      AddCertificate(reader, *certificate, &signer);
    }
    signers.push_back(std::move(signer));
  }
  return signers;
}

ItalianIdentifier ItalianIdentifierOf(std::string_view value) {
  // The semantics identifiers of today's qualified certificates, and the
  // "IT:" that Italian certificates put before the holder's fiscal code
  // before them (still met in signed invoices of those years).
  constexpr std::string_view kFiscalCodes[] = {"TINIT-", "IT:"};
  constexpr std::string_view kVatNumber = "VATIT-";
  ItalianIdentifier identifier;
  for (const std::string_view prefix : kFiscalCodes) {
    if (value.size() > prefix.size() && value.starts_with(prefix)) {
      identifier.fiscal_code = std::string(value.substr(prefix.size()));
    }
  }
  if (value.size() > kVatNumber.size() && value.starts_with(kVatNumber)) {
    identifier.vat_number = "IT" + std::string(value.substr(kVatNumber.size()));
  }
  return identifier;
}

}  // namespace quillovar
