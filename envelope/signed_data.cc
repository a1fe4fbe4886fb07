#include "envelope/signed_data.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "envelope/ber_walk.h"
#include "envelope/openssl_ptr.h"
#include "text/error.h"
#include "text/large_buffer.h"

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

// What one of the readers made of an envelope: libcrypto's signed data, with
// the content of a multipart/signed S/MIME message beside it, or the content
// found by walking an envelope that libcrypto refused.
struct Envelope {
  OpenSslPtr<PKCS7> signed_data;
  OpenSslPtr<BIO> detached_content;
  std::optional<FileBytes> walked_content;
};

bool ReadDer(std::string_view bytes, Envelope* envelope) {
  // Parsed in place: a stream would copy the whole envelope first.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  envelope->signed_data.reset(
      d2i_PKCS7(nullptr, &p, static_cast<long>(bytes.size())));
  if (envelope->signed_data != nullptr) {
    return true;
  }
  ERR_clear_error();
  if (std::optional<SignedContent> walked = FindSignedContent(bytes)) {
    // The checks that libcrypto's structure would have met come first, so
    // that a damaged envelope gets the answer the intact one gets.
    if (!walked->signed_by_someone) {
      Fail("No signature data.");
    }
    envelope->walked_content = JoinPieces(walked->pieces);
    return true;
  }
  return false;
}

bool ReadPem(std::string_view bytes, Envelope* envelope) {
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
                                    static_cast<size_t>(length)),
                   envelope);
  }
}

bool ReadSmime(std::string_view bytes, Envelope* envelope) {
  if (bytes.size() > INT_MAX) {
    return false;
  }
  OpenSslPtr<BIO> in = MemoryStream(bytes);
  BIO* content = nullptr;
  envelope->signed_data.reset(SMIME_read_PKCS7(in.get(), &content));
  envelope->detached_content.reset(content);
  if (envelope->signed_data == nullptr) {
    ERR_clear_error();
    return false;
  }
  return true;
}

FileBytes ReadAll(BIO* stream) {
  size_t capacity = std::max<size_t>(BIO_ctrl_pending(stream), 4096);
  std::unique_ptr<char[]> storage = AllocateLarge(capacity);
  size_t size = 0;
  size_t n = 0;
  for (;;) {
    if (size == capacity) {
      std::unique_ptr<char[]> larger = AllocateLarge(capacity * 2);
      std::memcpy(larger.get(), storage.get(), size);
      storage = std::move(larger);
      capacity *= 2;
    }
    if (BIO_read_ex(stream, storage.get() + size, capacity - size, &n) != 1) {
      break;
    }
    size += n;
  }
  if (BIO_eof(stream) != 1) {
    Fail("Error reading PKCS7 content.");
  }
  return FileBytes(std::move(storage), size);
}

FileBytes ContentOf(const Envelope& envelope) {
  PKCS7* p7 = envelope.signed_data.get();
  if (!PKCS7_type_is_signed(p7)) {
    Fail("Wrong PKCS7 format.");
  }
  if (PKCS7_get_detached(p7) && envelope.detached_content == nullptr) {
    Fail("PKCS7 has no content.");
  }
  const STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
  if (signers == nullptr || sk_PKCS7_SIGNER_INFO_num(signers) <= 0) {
    Fail("No signature data.");
  }
  // The content is copied out directly rather than through PKCS7_dataInit,
  // whose chain would compute digests nobody checks.
  if (envelope.detached_content != nullptr) {
    return ReadAll(envelope.detached_content.get());
  }
  const ASN1_OCTET_STRING* octets = EncapsulatedOctets(p7->d.sign->contents);
  if (octets == nullptr) {
    Fail("Error reading PKCS7 content.");
  }
  return FileBytes(std::string_view(
      reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
      static_cast<size_t>(ASN1_STRING_length(octets))));
}

}  // namespace

FileBytes ReadSignedContent(std::string_view bytes) {
  Envelope envelope;
  if (!ReadDer(bytes, &envelope) && !ReadPem(bytes, &envelope) &&
      !ReadSmime(bytes, &envelope)) {
    Fail("Unable to read PKCS7 file");
  }
  if (envelope.walked_content.has_value()) {
    return std::move(*envelope.walked_content);
  }
  return ContentOf(envelope);
}

}  // namespace quillovar
