#include "envelope/signed_data.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <cstring>

#include "envelope/ber_walk.h"
#include "text/error.h"

namespace quillovar {
namespace {

[[noreturn]] void Fail(const char* message) {
  throw Error("EOpenSSL", message);
}

// A read-only memory stream over bytes, which must outlive it.
OpenSslPtr<BIO> MemoryStream(std::string_view bytes) {
  OpenSslPtr<BIO> bio(
      BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (bio == nullptr) {
    Fail("Unable to create a file handle.");
  }
  return bio;
}

bool IsEnvelopeLabel(const char* name) {
  return std::strcmp(name, PEM_STRING_PKCS7) == 0 ||
         std::strcmp(name, PEM_STRING_PKCS7_SIGNED) == 0 ||
         std::strcmp(name, PEM_STRING_CMS) == 0;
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

void ReadAll(BIO* stream, std::string* content) {
  content->clear();
  content->reserve(BIO_ctrl_pending(stream));
  char buffer[65536];
  size_t n = 0;
  while (BIO_read_ex(stream, buffer, sizeof buffer, &n) == 1) {
    content->append(buffer, n);
  }
  if (BIO_eof(stream) != 1) {
    Fail("Error reading PKCS7 content.");
  }
}

}  // namespace

void TPKCS7::ReadEnvelope(std::string_view bytes) {
  if (!ReadDer(bytes) && !ReadPem(bytes) && !ReadSmime(bytes)) {
    Fail("Unable to read PKCS7 file");
  }
}

bool TPKCS7::ReadDer(std::string_view bytes) {
  // Parsed in place: a stream would copy the whole envelope first.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  signed_data_.reset(d2i_PKCS7(nullptr, &p, static_cast<long>(bytes.size())));
  if (signed_data_ != nullptr) {
    return true;
  }
  ERR_clear_error();
  walked_content_ = FindSignedContent(bytes);
  return walked_content_.has_value();
}

bool TPKCS7::ReadPem(std::string_view bytes) {
  if (bytes.size() > INT_MAX) {
    return false;  // no PEM text runs to gigabytes; a memory stream cannot
  }
  OpenSslPtr<BIO> in = MemoryStream(bytes);
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (PEM_read_bio(in.get(), &name, &header, &data, &length) != 1) {
      ERR_clear_error();
      return false;
    }
    OpenSslPtr<char> owned_name(name);
    OpenSslPtr<char> owned_header(header);
    OpenSslPtr<unsigned char> owned_data(data);
    if (!IsEnvelopeLabel(name)) {
      continue;  // a certificate or key before the envelope
    }
    return ReadDer(std::string_view(reinterpret_cast<const char*>(data),
                                    static_cast<size_t>(length)));
  }
}

bool TPKCS7::ReadSmime(std::string_view bytes) {
  if (bytes.size() > INT_MAX) {
    return false;
  }
  OpenSslPtr<BIO> in = MemoryStream(bytes);
  BIO* content = nullptr;
  signed_data_.reset(SMIME_read_PKCS7(in.get(), &content));
  detached_content_.reset(content);
  if (signed_data_ == nullptr) {
    ERR_clear_error();
    return false;
  }
  return true;
}

void TPKCS7::ExtractContent(std::string* content) {
  if (walked_content_.has_value()) {
    *content = std::move(*walked_content_);
    walked_content_.reset();
    return;
  }
  PKCS7* p7 = signed_data_.get();
  if (p7 == nullptr) {
    Fail("No PKCS7 content.");
  }
  if (!PKCS7_type_is_signed(p7)) {
    Fail("Wrong PKCS7 format.");
  }
  if (PKCS7_get_detached(p7) && detached_content_ == nullptr) {
    Fail("PKCS7 has no content.");
  }
  const STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
  if (signers == nullptr || sk_PKCS7_SIGNER_INFO_num(signers) <= 0) {
    Fail("No signature data.");
  }
  // The content is copied out directly rather than through PKCS7_dataInit,
  // whose chain would compute digests nobody checks.
  if (detached_content_ != nullptr) {
    ReadAll(detached_content_.get(), content);
    return;
  }
  const ASN1_OCTET_STRING* octets = EncapsulatedOctets(p7->d.sign->contents);
  if (octets == nullptr) {
    Fail("Error reading PKCS7 content.");
  }
  content->assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
                  static_cast<size_t>(ASN1_STRING_length(octets)));
}

}  // namespace quillovar
