#include "envelope/ber_walk.h"

#include <openssl/asn1.h>
#include <openssl/err.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "text/large_buffer.h"

namespace quillovar {
namespace {

// Nesting that real envelopes never come near, so that hostile input cannot
// run the stack out.
constexpr int kMaxDepth = 32;

// 1.2.840.113549.1.7.2, the signed-data content type, as DER body octets.
constexpr unsigned char kSignedDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7,
                                            0x0D, 0x01, 0x07, 0x02};

using Bytes = const unsigned char*;

struct Element {
  int tag = 0;
  int cls = 0;
  bool constructed = false;
  bool indefinite = false;
  Bytes body = nullptr;
  long length = 0;  // 0 when indefinite
};

// The bytes an element's children may use: its body when the length is
// definite, else everything up to its parent's end (the children then close
// with an end-of-contents marker).
Bytes BodyEnd(const Element& e, Bytes parent_end) {
  return e.indefinite ? parent_end : e.body + e.length;
}

bool AtEndOfContents(Bytes pos, Bytes end) {
  return end - pos >= 2 && pos[0] == 0 && pos[1] == 0;
}

// Reads the header at *pos and moves *pos to the body. ASN1_get_object
// refuses malformed headers, indefinite primitives and definite lengths that
// run past end.
bool ReadHeader(Bytes* pos, Bytes end, Element* e) {
  if (*pos >= end) {
    return false;
  }
  Bytes p = *pos;
  const int result =
      ASN1_get_object(&p, &e->length, &e->tag, &e->cls, end - *pos);
  if ((result & 0x80) != 0) {
    return false;
  }
  e->constructed = (result & V_ASN1_CONSTRUCTED) != 0;
  e->indefinite = (result & 1) != 0;
  e->body = p;
  *pos = p;
  return true;
}

bool Expect(Bytes* pos, Bytes end, int cls, int tag, Element* e) {
  return ReadHeader(pos, end, e) && e->cls == cls && e->tag == tag;
}

// Moves *pos past the element whose header was just read.
bool SkipBody(Bytes* pos, Bytes end, const Element& e, int depth) {
  if (!e.indefinite) {
    *pos = e.body + e.length;
    return true;
  }
  if (depth >= kMaxDepth) {
    return false;
  }
  while (!AtEndOfContents(*pos, end)) {
    Element child;
    if (!ReadHeader(pos, end, &child) ||
        !SkipBody(pos, end, child, depth + 1)) {
      return false;
    }
  }
  *pos += 2;
  return true;
}

// Adds the pieces of the OCTET STRING whose header was just read to pieces,
// in order, and moves *pos past it. Each chunk must be an OCTET STRING that
// fits inside its parent, and a definite parent must be filled exactly.
bool CollectOctets(Bytes* pos, Bytes end, const Element& e, int depth,
                   std::vector<std::string_view>* pieces) {
  if (!e.constructed) {
    pieces->emplace_back(reinterpret_cast<const char*>(e.body), e.length);
    *pos = e.body + e.length;
    return true;
  }
  if (depth >= kMaxDepth) {
    return false;
  }
  const Bytes body_end = BodyEnd(e, end);
  for (;;) {
    if (e.indefinite ? AtEndOfContents(*pos, body_end) : *pos == body_end) {
      break;
    }
    Element chunk;
    if (!Expect(pos, body_end, V_ASN1_UNIVERSAL, V_ASN1_OCTET_STRING, &chunk) ||
        !CollectOctets(pos, body_end, chunk, depth + 1, pieces)) {
      return false;
    }
  }
  if (e.indefinite) {
    *pos += 2;
  }
  return true;
}

// Moves *pos past the end of the element e whose children were just read:
// its end-of-contents marker, or its definite end.
bool Close(Bytes* pos, Bytes parent_end, const Element& e) {
  if (!e.indefinite) {
    *pos = e.body + e.length;
    return true;
  }
  if (!AtEndOfContents(*pos, parent_end)) {
    return false;
  }
  *pos += 2;
  return true;
}

// True when what follows the encapsulated content in a signed data is
// optional certificates [0] and revocation lists [1], then a set of signer
// infos with at least one member.
bool HasSigners(Bytes pos, Bytes end) {
  for (;;) {
    Element e;
    if (!ReadHeader(&pos, end, &e)) {
      return false;
    }
    if (e.cls == V_ASN1_CONTEXT_SPECIFIC && (e.tag == 0 || e.tag == 1)) {
      if (!SkipBody(&pos, end, e, 0)) {
        return false;
      }
      continue;
    }
    if (e.cls != V_ASN1_UNIVERSAL || e.tag != V_ASN1_SET || !e.constructed) {
      return false;
    }
    return e.indefinite ? !AtEndOfContents(pos, end) : e.length > 0;
  }
}

// Where a walk stands inside a signed data: at the encapsulated content
// info, whose header has been read.
struct InsideSignedData {
  Bytes pos = nullptr;
  Element encapsulated;
  Bytes encapsulated_end = nullptr;  // where its children may reach
  Bytes signed_data_end = nullptr;
  bool ber = false;  // an indefinite length on the way
};

// Walks from the ContentInfo at the start of [pos, end) to the encapsulated
// content info of its signed data, past the version and digest algorithms.
bool WalkToEncapsulated(Bytes pos, Bytes end, InsideSignedData* at) {
  Element content_info, type, explicit_content, signed_data, version, digests;
  if (!Expect(&pos, end, V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE, &content_info)) {
    return false;
  }
  end = BodyEnd(content_info, end);
  if (!Expect(&pos, end, V_ASN1_UNIVERSAL, V_ASN1_OBJECT, &type) ||
      type.length != sizeof kSignedDataOid ||
      !std::equal(type.body, type.body + type.length, kSignedDataOid)) {
    return false;
  }
  pos = type.body + type.length;
  if (!Expect(&pos, end, V_ASN1_CONTEXT_SPECIFIC, 0, &explicit_content)) {
    return false;
  }
  end = BodyEnd(explicit_content, end);
  if (!Expect(&pos, end, V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE, &signed_data)) {
    return false;
  }
  end = BodyEnd(signed_data, end);
  if (!Expect(&pos, end, V_ASN1_UNIVERSAL, V_ASN1_INTEGER, &version) ||
      !SkipBody(&pos, end, version, 0) ||
      !Expect(&pos, end, V_ASN1_UNIVERSAL, V_ASN1_SET, &digests) ||
      !SkipBody(&pos, end, digests, 0) ||
      !Expect(&pos, end, V_ASN1_UNIVERSAL, V_ASN1_SEQUENCE,
              &at->encapsulated)) {
    return false;
  }
  at->pos = pos;
  at->encapsulated_end = BodyEnd(at->encapsulated, end);
  at->signed_data_end = end;
  at->ber = content_info.indefinite || explicit_content.indefinite ||
            signed_data.indefinite || at->encapsulated.indefinite;
  return true;
}

// The content, or false.
bool Walk(Bytes pos, Bytes end, SignedContent* content) {
  InsideSignedData at;
  if (!WalkToEncapsulated(pos, end, &at)) {
    return false;
  }
  pos = at.pos;
  end = at.encapsulated_end;
  Element content_type, explicit_octets, octets;
  if (!Expect(&pos, end, V_ASN1_UNIVERSAL, V_ASN1_OBJECT, &content_type) ||
      !SkipBody(&pos, end, content_type, 0) ||
      !Expect(&pos, end, V_ASN1_CONTEXT_SPECIFIC, 0, &explicit_octets)) {
    return false;  // detached, or not the structure we know
  }
  end = BodyEnd(explicit_octets, end);
  if (!Expect(&pos, end, V_ASN1_UNIVERSAL, V_ASN1_OCTET_STRING, &octets) ||
      !CollectOctets(&pos, end, octets, 0, &content->pieces)) {
    return false;
  }
  content->ber = at.ber || explicit_octets.indefinite || octets.constructed;
  content->signed_by_someone =
      Close(&pos, end, explicit_octets) &&
      Close(&pos, at.encapsulated_end, at.encapsulated) &&
      HasSigners(pos, at.signed_data_end);
  return true;
}

}  // namespace

std::optional<SignedContent> FindSignedContent(std::string_view ber) {
  const auto* data = reinterpret_cast<Bytes>(ber.data());
  SignedContent content;
  const bool found = Walk(data, data + ber.size(), &content);
  // A refused header leaves its reason queued; nobody reads it. Not cleared
  // otherwise: touching the error queue makes libcrypto load every error
  // text, more work than the whole walk.
  if (!found || !content.signed_by_someone) {
    ERR_clear_error();
  }
  if (!found) {
    return std::nullopt;
  }
  return content;
}

std::optional<bool> IsSignedBySomeone(std::string_view ber) {
  const auto* data = reinterpret_cast<Bytes>(ber.data());
  InsideSignedData at;
  if (!WalkToEncapsulated(data, data + ber.size(), &at)) {
    ERR_clear_error();
    return std::nullopt;
  }
  // The content inside, if any, is not looked at: the one beside counts.
  Bytes pos = at.pos;
  const bool signed_by_someone =
      SkipBody(&pos, at.signed_data_end, at.encapsulated, 0) &&
      HasSigners(pos, at.signed_data_end);
  if (!signed_by_someone) {
    ERR_clear_error();
  }
  return signed_by_someone;
}

bool StartsWithIndefiniteLength(std::string_view ber) {
  auto pos = reinterpret_cast<Bytes>(ber.data());
  Element e;
  const bool read = ReadHeader(&pos, pos + ber.size(), &e);
  if (!read) {
    ERR_clear_error();
  }
  return read && e.indefinite;
}

FileBytes JoinPieces(std::span<const std::string_view> pieces) {
  // Sized once: contents run to tens of megabytes.
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  if (size == 0) return FileBytes();
  std::unique_ptr<char[]> storage = AllocateLarge(size);
  char* end = storage.get();
  for (std::string_view piece : pieces) {
    end = std::copy(piece.begin(), piece.end(), end);
  }
  return FileBytes(std::move(storage), size);
}

}  // namespace quillovar
