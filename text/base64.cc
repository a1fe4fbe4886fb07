#include "text/base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "text/cpu.h"
#include "text/large_buffer.h"
#include "text/text_helpers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(QUILLOVAR_HAVE_AVX2_PATH)
#include <immintrin.h>
#endif

namespace quillovar {
namespace {

// Four tables, each holding the six-bit value already shifted into its place
// in the 24-bit group, so that a group decodes with four loads and three ORs.
// Bytes 0 to 32 also carry kBlank, which the decoders that skip blanks test
// once per group.
constexpr uint32_t kBlank = 1u << 31;

struct DecodeTables {
  std::array<uint32_t, 256> shift18, shift12, shift6, shift0;
};

constexpr uint32_t SixBits(unsigned c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  return 63;
}

constexpr DecodeTables MakeTables() {
  DecodeTables t{};
  for (unsigned c = 0; c < 256; ++c) {
    const uint32_t blank = c <= 32 ? kBlank : 0;
    t.shift18[c] = SixBits(c) << 18 | blank;
    t.shift12[c] = SixBits(c) << 12 | blank;
    t.shift6[c] = SixBits(c) << 6 | blank;
    t.shift0[c] = SixBits(c) | blank;
  }
  return t;
}

constexpr DecodeTables kTables = MakeTables();

// The six-bit value of each Base64 letter, and kNotALetter for every other
// byte ("=" and blanks included): the strict decoder's table.
constexpr uint8_t kNotALetter = 0x80;

constexpr std::array<uint8_t, 256> MakeStrictTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/';
    t[c] = letter ? static_cast<uint8_t>(SixBits(c)) : kNotALetter;
  }
  return t;
}

constexpr std::array<uint8_t, 256> kStrictValues = MakeStrictTable();

inline uint32_t Group(const unsigned char* in) {
  return kTables.shift18[in[0]] | kTables.shift12[in[1]] |
         kTables.shift6[in[2]] | kTables.shift0[in[3]];
}

inline void Store(uint32_t n, char* out) {
  out[0] = static_cast<char>(n >> 16);
  out[1] = static_cast<char>(n >> 8);
  out[2] = static_cast<char>(n);
}

// Stores the six bytes of two groups with one eight-byte write; the two
// bytes past them must be writable and are overwritten later.
inline void StoreTwo(uint32_t first, uint32_t second, char* out) {
  uint64_t v =
      static_cast<uint64_t>(first) << 40 | static_cast<uint64_t>(second) << 16;
  if constexpr (std::endian::native == std::endian::little) {
    v = __builtin_bswap64(v);
  }
  std::memcpy(out, &v, sizeof v);
}

// Slack past the end of an output buffer: StoreTwo writes two bytes more
// than it decodes, the wide decoder up to 32.
constexpr size_t kSlack = 32;

#if defined(QUILLOVAR_HAVE_AVX2_PATH)
// Bytes of v in [lo, hi]. The compares are signed: bytes of 128 and more
// are negative, so in no range.
__attribute__((target("avx2"))) inline __m256i InRange(__m256i v, char lo,
                                                       char hi) {
  return _mm256_and_si256(
      _mm256_cmpgt_epi8(v, _mm256_set1_epi8(static_cast<char>(lo - 1))),
      _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(hi + 1)), v));
}

// Decodes the 32 bytes at in to 24 bytes at dest, with the same values as
// the tables: letters, digits and "+" their own, every other byte 63.
// Writes 32 bytes. Returns a mask with bit i set when byte i is a Base64
// letter ("/" included).
__attribute__((target("avx2"))) inline unsigned DecodeBlockAvx2(
    const unsigned char* in, char* dest) {
  // Per 128-bit lane: the three bytes of each 24-bit group, high byte first.
  const __m256i order =
      _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                       2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i join_lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i upper = InRange(v, 'A', 'Z');
  const __m256i lower = InRange(v, 'a', 'z');
  const __m256i digit = InRange(v, '0', '9');
  const __m256i plus = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('+'));
  const __m256i slash = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('/'));
  __m256i values = _mm256_set1_epi8(63);
  values = _mm256_blendv_epi8(values, _mm256_sub_epi8(v, _mm256_set1_epi8('A')),
                              upper);
  values = _mm256_blendv_epi8(
      values, _mm256_sub_epi8(v, _mm256_set1_epi8('a' - 26)), lower);
  values = _mm256_blendv_epi8(
      values, _mm256_add_epi8(v, _mm256_set1_epi8(52 - '0')), digit);
  values = _mm256_blendv_epi8(values, _mm256_set1_epi8(62), plus);
  // Six-bit values to 12-bit pairs to 24-bit groups, then bytes in order.
  const __m256i pairs =
      _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i groups =
      _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i bytes = _mm256_permutevar8x32_epi32(
      _mm256_shuffle_epi8(groups, order), join_lanes);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest), bytes);
  const __m256i letter =
      _mm256_or_si256(_mm256_or_si256(upper, lower),
                      _mm256_or_si256(digit, _mm256_or_si256(plus, slash)));
  return static_cast<unsigned>(_mm256_movemask_epi8(letter));
}

// Decodes whole blocks of 32 bytes of in, 24 bytes each. With kStopAtBlank
// it stops at the first byte of 32 or less, after the whole groups before
// it in its block: a line of Base64 is taken up to its line break. Returns
// the bytes of in decoded; writes up to 32 bytes past the end of what it
// decodes.
template <bool kStopAtBlank>
__attribute__((target("avx2"))) size_t DecodeBlocksAvx2(const unsigned char* in,
                                                        size_t size,
                                                        char* dest) {
  const __m256i space = _mm256_set1_epi8(32);
  size_t pos = 0;
  for (; size - pos >= 32; pos += 32, dest += 24) {
    unsigned blanks = 0;
    if constexpr (kStopAtBlank) {
      const __m256i v =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + pos));
      const __m256i blank = _mm256_cmpeq_epi8(_mm256_min_epu8(v, space), v);
      blanks = static_cast<unsigned>(_mm256_movemask_epi8(blank));
    }
    DecodeBlockAvx2(in + pos, dest);
    if (blanks != 0) {
      return pos + static_cast<size_t>(std::countr_zero(blanks)) / 4 * 4;
    }
  }
  return pos;
}

// DecodeStrictBase64Lines with AVX2, for lines of 32 letters or more: the
// blocks of a line, the last one overlapping the one before where the width
// is no multiple of 32 (it then writes some bytes twice, the same).
__attribute__((target("avx2"))) bool DecodeStrictLinesAvx2(
    const unsigned char* in, size_t lines, size_t width, size_t stride,
    char* dest) {
  const size_t last = width - 32;
  unsigned letters = ~0u;
  for (size_t line = 0; line < lines; ++line, in += stride) {
    char* const out = dest + line * (width / 4 * 3);
    for (size_t pos = 0; pos < last; pos += 32) {
      letters &= DecodeBlockAvx2(in + pos, out + pos / 4 * 3);
    }
    letters &= DecodeBlockAvx2(in + last, out + last / 4 * 3);
  }
  return letters == ~0u;
}
#endif

// Decodes as many leading 32-byte blocks of in as the wide decoder takes
// (none without it). Returns the bytes of in decoded.
template <bool kStopAtBlank>
inline size_t DecodeBlocks(const unsigned char* in, size_t size, char* dest) {
#if defined(QUILLOVAR_HAVE_AVX2_PATH)
  if (size >= 32 && UseAvx2()) {
    return DecodeBlocksAvx2<kStopAtBlank>(in, size, dest);
  }
#endif
  return 0;
}

// Decodes text without blanks to skip, size a multiple of 4; returns the end
// of what was written, three bytes for every group.
char* DecodeGroups(const unsigned char* in, size_t size, char* dest) {
  size_t i = DecodeBlocks<false>(in, size, dest);
  dest += i / 4 * 3;
  for (; size - i >= 8; i += 8, dest += 6) {
    StoreTwo(Group(in + i) & ~kBlank, Group(in + i + 4) & ~kBlank, dest);
  }
  for (; i < size; i += 4, dest += 3) {
    Store(Group(in + i) & ~kBlank, dest);
  }
  return dest;
}

// Bytes the last group gives up: the full three-byte decode of a group starts
// with the one- and two-byte results, so "=" only shortens the output.
size_t PaddingCut(char third, char fourth) {
  if (third == '=') return 2;
  if (fourth == '=') return 1;
  return 0;
}

// The padding's cut for a text of at least one group: from its last two
// characters, or its last two above 32 when blanks are skipped.
size_t TailCut(const unsigned char* in, size_t size, bool skip_blanks) {
  if (!skip_blanks) {
    return PaddingCut(static_cast<char>(in[size - 2]),
                      static_cast<char>(in[size - 1]));
  }
  char last[2] = {0, 0};
  for (size_t i = size, found = 0; i > 0 && found < 2;) {
    --i;
    if (in[i] > 32) last[1 - found++] = static_cast<char>(in[i]);
  }
  return PaddingCut(last[0], last[1]);
}

// The number of bytes above 32, sixteen at a time where the machine can.
size_t CountSignificant(const unsigned char* in, size_t size) {
  size_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Blank lanes are -1: subtracting them counts blanks per lane, summed
  // across lanes before a lane can overflow.
  const __m128i space = _mm_set1_epi8(32);
  const __m128i zero = _mm_setzero_si128();
  size_t blanks = 0;
  while (i + 16 <= size) {
    __m128i lanes = zero;
    for (int round = 0; round < 255 && i + 16 <= size; ++round, i += 16) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_min_epu8(v, space), v));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    blanks +=
        static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
        static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  count = i - blanks;
#endif
  for (; i < size; ++i) count += in[i] > 32;
  return count;
}

// Decodes text that may hold blanks, group by group, across calls: a group
// split by a line break or by the end of one piece is completed from the
// next bytes. Writes three bytes for every group, padding included, and may
// write kSlack bytes more.
class BlankSkippingDecoder {
 public:
  // Decodes in[0..size) to dest; returns the end of what was written.
  char* Decode(const unsigned char* in, size_t size, char* dest) {
    size_t pos = 0;
    for (;;) {
      if (carried_ == 0) {
        // Most groups lie whole inside a line: whole blocks first, then
        // eight loads and one test.
        const size_t wide = DecodeBlocks<true>(in + pos, size - pos, dest);
        pos += wide;
        dest += wide / 4 * 3;
        for (; size - pos >= 8; pos += 8, dest += 6) {
          const uint32_t first = Group(in + pos);
          const uint32_t second = Group(in + pos + 4);
          if ((first | second) & kBlank) break;
          StoreTwo(first, second, dest);
        }
        for (; size - pos >= 4; pos += 4, dest += 3) {
          const uint32_t n = Group(in + pos);
          if (n & kBlank) break;
          Store(n, dest);
        }
      }
      if (pos == size) return dest;
      const unsigned char c = in[pos++];
      if (c <= 32) {
        // The LF of a CR LF too, before the wide decoder is tried again.
        if (c == '\r' && pos < size && in[pos] == '\n') ++pos;
        continue;
      }
      carry_[carried_] = c;
      if (++carried_ == 4) {
        Store(Group(carry_), dest);
        dest += 3;
        carried_ = 0;
      }
    }
  }

  // Significant bytes left over after the last whole group.
  size_t carried() const { return carried_; }

 private:
  unsigned char carry_[4] = {0, 0, 0, 0};
  size_t carried_ = 0;
};

// DecodeStrictBase64Lines a group at a time; false when a byte is no letter.
bool DecodeStrictLinesScalar(const unsigned char* in, size_t lines,
                             size_t width, size_t stride, char* dest) {
  uint8_t seen = 0;
  for (size_t line = 0; line < lines; ++line, in += stride) {
    for (size_t pos = 0; pos < width; pos += 4, dest += 3) {
      const uint8_t a = kStrictValues[in[pos]];
      const uint8_t b = kStrictValues[in[pos + 1]];
      const uint8_t c = kStrictValues[in[pos + 2]];
      const uint8_t d = kStrictValues[in[pos + 3]];
      seen |= a | b | c | d;
      Store(uint32_t{a} << 18 | uint32_t{b} << 12 | uint32_t{c} << 6 | d, dest);
    }
  }
  return (seen & kNotALetter) == 0;
}

}  // namespace

bool DecodeStrictBase64Lines(const char* text, size_t lines, size_t width,
                             size_t stride, char* dest) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
#if defined(QUILLOVAR_HAVE_AVX2_PATH)
  if (width >= 32 && UseAvx2()) {
    return DecodeStrictLinesAvx2(in, lines, width, stride, dest);
  }
#endif
  return DecodeStrictLinesScalar(in, lines, width, stride, dest);
}

std::optional<size_t> DecodeBase64(std::string_view text,
                                   std::unique_ptr<char[]>* out,
                                   Blanks blanks) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const bool skip = blanks == Blanks::kSkip || HasLineBreak(text);
  if (!skip && (text.empty() || text.size() % 4 != 0)) {
    out->reset();
    return std::nullopt;
  }
  // Room for every byte being significant; with blanks skipped, the length
  // check comes from what the decoder was left with, in the same pass.
  *out = AllocateLarge(text.size() / 4 * 3 + kSlack);
  if (!skip) {
    DecodeGroups(in, text.size(), out->get());
    return text.size() / 4 * 3 - TailCut(in, text.size(), false);
  }
  BlankSkippingDecoder decoder;
  const char* end = decoder.Decode(in, text.size(), out->get());
  if (end == out->get() || decoder.carried() != 0) {
    out->reset();
    return std::nullopt;
  }
  return static_cast<size_t>(end - out->get()) - TailCut(in, text.size(), true);
}

std::optional<size_t> DecodedBase64Size(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const bool blanks = HasLineBreak(text);
  const size_t significant =
      blanks ? CountSignificant(in, text.size()) : text.size();
  if (significant == 0 || significant % 4 != 0) return std::nullopt;
  return significant / 4 * 3 - TailCut(in, text.size(), blanks);
}

bool DecodeBase64InPieces(std::string_view text,
                          const std::function<bool(std::string_view)>& sink) {
  const bool blanks = HasLineBreak(text);
  if (!blanks && (text.empty() || text.size() % 4 != 0)) return false;
  // The length check and the padding's cut are known only at the end, so
  // the last two bytes decoded are held back from each piece but the last.
  constexpr size_t kHeldBack = 2;
  // A piece of input decodes to at most three quarters of its size, plus
  // one group completed from the previous piece.
  const size_t piece_in = std::min<size_t>(1 << 20, text.size());
  const auto buffer = std::make_unique_for_overwrite<char[]>(
      kHeldBack + piece_in / 4 * 3 + 3 + kSlack);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  BlankSkippingDecoder decoder;
  bool decoded_any = false;
  size_t held = 0;
  for (size_t pos = 0;;) {
    const size_t piece = std::min(piece_in, text.size() - pos);
    char* const start = buffer.get() + held;
    char* const end = blanks ? decoder.Decode(in + pos, piece, start)
                             : DecodeGroups(in + pos, piece, start);
    decoded_any |= end != start;
    pos += piece;
    const size_t size = static_cast<size_t>(end - buffer.get());
    if (pos == text.size()) {
      if (!decoded_any || decoder.carried() != 0) return false;
      const size_t cut = TailCut(in, text.size(), blanks);
      if (size > cut) sink(std::string_view(buffer.get(), size - cut));
      return true;
    }
    held = std::min(size, kHeldBack);
    if (size > held && !sink(std::string_view(buffer.get(), size - held))) {
      return true;
    }
    std::memmove(buffer.get(), end - held, held);
  }
}

}  // namespace quillovar
