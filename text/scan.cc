#include "text/scan.h"

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillovar {
namespace {

constexpr std::array<bool, 256> MakePlain() {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) {
    plain[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=' ||
               c == ' ' || c == '\t' || c == '\r' || c == '\n';
  }
  return plain;
}

constexpr std::array<bool, 256> kPlain = MakePlain();

#if defined(__SSE2__)
// Bytes of v in [lo, hi], with the sign trick SSE2's signed compares need.
inline __m128i InRange(__m128i v, char lo, char hi) {
  const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
  return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + (hi - lo) + 1)));
}

inline __m128i Equals(__m128i v, char c) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}
#endif

}  // namespace

size_t PlainRunLength(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // Setting bit 5 folds "A".."Z" onto "a".."z" and nothing else onto them.
    __m128i plain = InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    plain = _mm_or_si128(plain, InRange(v, '0', '9'));
    plain = _mm_or_si128(plain, _mm_or_si128(Equals(v, '+'), Equals(v, '/')));
    plain = _mm_or_si128(plain, _mm_or_si128(Equals(v, '='), Equals(v, ' ')));
    plain = _mm_or_si128(plain, _mm_or_si128(Equals(v, '\n'), Equals(v, '\r')));
    plain = _mm_or_si128(plain, Equals(v, '\t'));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(plain));
    if (mask != 0xFFFF) return i + static_cast<size_t>(std::countr_one(mask));
  }
#endif
  while (i < size && kPlain[bytes[i]]) ++i;
  return i;
}


}  // namespace quillovar
