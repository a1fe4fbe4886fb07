// Reading BER one element at a time, with libcrypto's header reader: what
// every walk over an envelope's structure shares, so that there is one
// reader of headers and lengths.
#ifndef QUILLOVAR_ENVELOPE_BER_ELEMENT_H_
#define QUILLOVAR_ENVELOPE_BER_ELEMENT_H_

#include <string_view>

namespace quillovar::ber {

using Bytes = const unsigned char*;

// Nesting that real envelopes never come near, so that hostile input cannot
// run the stack out.
inline constexpr int kMaxDepth = 32;

// One element's header, read: its tag and where its body lies.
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
inline Bytes BodyEnd(const Element& e, Bytes parent_end) {
  return e.indefinite ? parent_end : e.body + e.length;
}

inline bool AtEndOfContents(Bytes pos, Bytes end) {
  return end - pos >= 2 && pos[0] == 0 && pos[1] == 0;
}

// Reads the header at *pos and moves *pos to the body. ASN1_get_object
// refuses malformed headers, indefinite primitives and definite lengths that
// run past end; a refused header leaves its reason on libcrypto's error
// queue.
bool ReadHeader(Bytes* pos, Bytes end, Element* e);

// ReadHeader, and true only for an element of class cls and tag tag.
bool Expect(Bytes* pos, Bytes end, int cls, int tag, Element* e);

// Moves *pos past the element whose header was just read; depth counts the
// indefinite elements it stands in.
bool SkipBody(Bytes* pos, Bytes end, const Element& e, int depth);

// Reads the whole element at *pos (header and body, as bytes of [*pos,
// end)) into *whole, and moves *pos past it.
bool ReadWhole(Bytes* pos, Bytes end, std::string_view* whole);

// Calls visit(whole) for each child of the constructed element e, whose
// header was just read, in order, each as its whole bytes, and moves *pos
// past e. Stops with false at the first child that cannot be read; the
// children visited before stay visited.
template <typename Visit>
bool ForEachChild(Bytes* pos, Bytes end, const Element& e, Visit visit) {
  const Bytes body_end = BodyEnd(e, end);
  while (e.indefinite ? !AtEndOfContents(*pos, body_end) : *pos < body_end) {
    std::string_view whole;
    if (!ReadWhole(pos, body_end, &whole)) {
      return false;
    }
    visit(whole);
  }
  if (e.indefinite) {
    *pos += 2;
  }
  return true;
}

}  // namespace quillovar::ber

#endif  // QUILLOVAR_ENVELOPE_BER_ELEMENT_H_
