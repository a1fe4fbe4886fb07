#include "text/scan.h"

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillovar {
namespace {

// Base64 letters and line breaks; the loose set adds "=", space and tab.
constexpr std::array<bool, 256> MakeSet(bool loose) {
  std::array<bool, 256> set{};
  for (int c = 0; c < 256; ++c) {
    set[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
             (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '\r' ||
             c == '\n' || (loose && (c == '=' || c == ' ' || c == '\t'));
  }
  return set;
}

constexpr std::array<bool, 256> kPlain = MakeSet(true);
constexpr std::array<bool, 256> kStrict = MakeSet(false);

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

template <bool kLoose>
size_t RunLength(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // Setting bit 5 folds "A".."Z" onto "a".."z" and nothing else onto them.
    __m128i in = InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    in = _mm_or_si128(in, InRange(v, '0', '9'));
    in = _mm_or_si128(in, _mm_or_si128(Equals(v, '+'), Equals(v, '/')));
    in = _mm_or_si128(in, _mm_or_si128(Equals(v, '\n'), Equals(v, '\r')));
    if constexpr (kLoose) {
      in = _mm_or_si128(in, _mm_or_si128(Equals(v, '='), Equals(v, ' ')));
      in = _mm_or_si128(in, Equals(v, '\t'));
    }
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(in));
    if (mask != 0xFFFF) return i + static_cast<size_t>(std::countr_one(mask));
  }
#endif
  const std::array<bool, 256>& set = kLoose ? kPlain : kStrict;
  while (i < size && set[bytes[i]]) ++i;
  return i;
}

}  // namespace

size_t PlainRunLength(std::string_view text) { return RunLength<true>(text); }

size_t StrictBase64RunLength(std::string_view text) {
  return RunLength<false>(text);
}

}  // namespace quillovar
