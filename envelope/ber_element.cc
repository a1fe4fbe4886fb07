/*
 * Reads BER one element at a time through ASN1_get_object. ReadHeader fills an Element and moves
 * the cursor to its body, and SkipBody then moves past that body, recursing only through
 * indefinite lengths. ReadWhole combines the two to give an element's full bytes.
 */
#include "envelope/ber_element.h"

#include <openssl/asn1.h>

namespace quillovar::ber {

bool ReadHeader(Bytes* pos, Bytes end, Element* e) {
  if (*pos >= end) {
    return false;
  }
  Bytes p = *pos;
  const int result =
      ASN1_get_object(&p, &e->length, &e->tag, &e->cls, end - *pos);
  // Bit 0x80 of the result is libcrypto's error flag; on it *pos is left where it was.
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

bool ReadWhole(Bytes* pos, Bytes end, std::string_view* whole) {
  const Bytes start = *pos;
  Element e;
  if (!ReadHeader(pos, end, &e) || !SkipBody(pos, end, e, 0)) {
    return false;
  }
  *whole = std::string_view(reinterpret_cast<const char*>(start),
                            static_cast<size_t>(*pos - start));
  return true;
}

}  // namespace quillovar::ber
