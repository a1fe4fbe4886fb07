/*
 * Measures the leading run of bytes in a Base64 set, first in vector blocks and then byte by byte
 * through a table. Blocks are 32 bytes wide with AVX2 when UseAvx2 allows it, otherwise 16 wide
 * with SSE2. Each block yields a bit mask of its bytes in the set and of its CRs, and the scan
 * stops at the first block holding a byte outside the set. The byte loop then finishes from
 * wherever the blocks stopped.
 */
#include "text/scan.h"

#include <array>
#include <bit>
#include <cstdint>

#include "text/cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(QUILLOVAR_HAVE_AVX2_PATH)
#include <immintrin.h>
#endif

namespace quillovar {
namespace {

// Base64 letters and line breaks; the loose set adds "=", space and tab.
constexpr std::array<bool, 256> MakeSet(bool loose) {
  std::array<bool, 256> set{};
  for (int c = 0; c < 256; ++c) {
    // Only ASCII bytes are ever set, so every byte from 128 to 255 lies outside both sets.
    set[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
             (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '\r' ||
             c == '\n' || (loose && (c == '=' || c == ' ' || c == '\t'));
  }
  return set;
}

constexpr std::array<bool, 256> kLooseSet = MakeSet(true);
constexpr std::array<bool, 256> kStrictSet = MakeSet(false);

// What a block scan found: the bytes of the set before the first one
// outside it, and the CRs among them.
struct BlockScan {
  size_t length;
  bool has_cr;
};

// The masks of one block: bit i set when byte i is in the set, or a CR.
// Setting bit 5 folds "A".."Z" onto "a".."z" and nothing else onto them.
#if defined(QUILLOVAR_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) inline __m256i InRange32(__m256i v, char lo,
                                                         char hi) {
  // Adding 0x80 - lo moves lo to -128, so one signed comparison against -128 + width tests lo <= v
  // <= hi. For '0'..'9', '0' maps to -128, '9' to -119, and the bound is -118. '/' maps to 127 and
  // fails the test.
  const __m256i shifted =
      _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80 - lo)));
  return _mm256_cmpgt_epi8(
      _mm256_set1_epi8(static_cast<char>(-128 + (hi - lo) + 1)), shifted);
}

__attribute__((target("avx2"))) inline __m256i Equals32(__m256i v, char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

template <bool kLoose>
__attribute__((target("avx2"))) BlockScan ScanBlocksAvx2(
    const unsigned char* bytes, size_t size) {
  bool has_cr = false;
  size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i v =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i cr = Equals32(v, '\r');
    __m256i in =
        InRange32(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), 'a', 'z');
    in = _mm256_or_si256(in, InRange32(v, '0', '9'));
    in = _mm256_or_si256(in,
                         _mm256_or_si256(Equals32(v, '+'), Equals32(v, '/')));
    in = _mm256_or_si256(in, _mm256_or_si256(Equals32(v, '\n'), cr));
    if constexpr (kLoose) {
      in = _mm256_or_si256(in,
                           _mm256_or_si256(Equals32(v, '='), Equals32(v, ' ')));
      in = _mm256_or_si256(in, Equals32(v, '\t'));
    }
    const auto in_mask = static_cast<uint32_t>(_mm256_movemask_epi8(in));
    const auto cr_mask = static_cast<uint32_t>(_mm256_movemask_epi8(cr));
    if (in_mask != 0xFFFFFFFFu) {
      // The count of trailing ones is the index of the first byte outside the set.
      const int length = std::countr_one(in_mask);
      // Length 0 is handled apart because shifting a 32-bit value by 32 is undefined. Only CRs
      // before the stopping byte are counted.
      const uint32_t before = length == 0 ? 0 : 0xFFFFFFFFu >> (32 - length);
      return {i + static_cast<size_t>(length),
              has_cr || (cr_mask & before) != 0};
    }
    // The whole block is in the set, so any of its CRs counts.
    has_cr |= cr_mask != 0;
  }
  return {i, has_cr};
}
#endif

#if defined(__SSE2__)
inline __m128i InRange(__m128i v, char lo, char hi) {
  const __m128i shifted =
      _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
  return _mm_cmplt_epi8(shifted,
                        _mm_set1_epi8(static_cast<char>(-128 + (hi - lo) + 1)));
}

inline __m128i Equals(__m128i v, char c) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

template <bool kLoose>
BlockScan ScanBlocksSse2(const unsigned char* bytes, size_t size) {
  bool has_cr = false;
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i cr = Equals(v, '\r');
    __m128i in = InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    in = _mm_or_si128(in, InRange(v, '0', '9'));
    in = _mm_or_si128(in, _mm_or_si128(Equals(v, '+'), Equals(v, '/')));
    in = _mm_or_si128(in, _mm_or_si128(Equals(v, '\n'), cr));
    if constexpr (kLoose) {
      in = _mm_or_si128(in, _mm_or_si128(Equals(v, '='), Equals(v, ' ')));
      in = _mm_or_si128(in, Equals(v, '\t'));
    }
    const auto in_mask = static_cast<unsigned>(_mm_movemask_epi8(in));
    const auto cr_mask = static_cast<unsigned>(_mm_movemask_epi8(cr));
    if (in_mask != 0xFFFFu) {
      const int length = std::countr_one(in_mask);
      // Here length is at most 15, so this shift is always defined.
      const unsigned before = (1u << length) - 1;
      return {i + static_cast<size_t>(length),
              has_cr || (cr_mask & before) != 0};
    }
    has_cr |= cr_mask != 0;
  }
  return {i, has_cr};
}
#endif

template <bool kLoose>
PlainRun Scan(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  BlockScan blocks{0, false};
#if defined(QUILLOVAR_HAVE_AVX2_PATH)
  // When AVX2 runs, its result stands, and the up to 31 bytes left over go to the byte loop rather
  // than to SSE2.
  if (size >= 32 && UseAvx2()) blocks = ScanBlocksAvx2<kLoose>(bytes, size);
#endif
#if defined(__SSE2__)
  // SSE2 also runs when AVX2 found length 0; it then rescans from the start and also finds 0,
  // which is harmless.
  if (blocks.length == 0 && size >= 16)
    blocks = ScanBlocksSse2<kLoose>(bytes, size);
#endif
  PlainRun run{blocks.length, blocks.has_cr};
  // Whole blocks stop either at a byte outside the set or short of the end.
  const std::array<bool, 256>& set = kLoose ? kLooseSet : kStrictSet;
  // If the blocks stopped at a byte outside the set, this loop ends at once; otherwise it covers
  // the short tail.
  while (run.length < size && set[bytes[run.length]]) {
    run.has_cr |= bytes[run.length] == '\r';
    ++run.length;
  }
  return run;
}

}  // namespace

// The loose set also accepts "=", space and tab.
PlainRun ScanPlainRun(std::string_view text) { return Scan<true>(text); }

// The strict set stops at padding and at any blank other than CR or LF.
size_t StrictBase64RunLength(std::string_view text) {
  return Scan<false>(text).length;
}

}  // namespace quillovar
