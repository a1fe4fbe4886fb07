#include "invoice/bulk_text.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/text_helpers.h"

namespace quillovar {
namespace {

// Shorter runs are not worth a placeholder.
constexpr size_t kMinRun = 512;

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

// The length of the run of plain bytes at the start of bytes[0..size): the
// scan that every attachment's text goes through, sixteen bytes at a time.
size_t PlainRun(const unsigned char* bytes, size_t size) {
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

// True when the input is UTF-8 by its XML declaration (or for want of one).
bool DeclaredUtf8(std::string_view input) {
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  if (!input.starts_with("<?xml")) {
    // Without a declaration Expat reads UTF-8 unless a byte order mark or
    // NUL bytes say UTF-16.
    return input.empty() || (input[0] != '\0' && input[0] != '\xFE' &&
                             input[0] != '\xFF');
  }
  const std::string_view declaration = input.substr(0, input.find("?>"));
  const size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return true;
  const size_t open = declaration.find_first_of("\"'", at);
  if (open == std::string_view::npos) return false;
  const size_t close = declaration.find(declaration[open], open + 1);
  if (close == std::string_view::npos) return false;
  return EqualsIgnoringAsciiCase(declaration.substr(open + 1, close - open - 1),
                                 "UTF-8");
}

}  // namespace

std::optional<BulkText> BulkText::Find(std::string_view input) {
  if (!DeclaredUtf8(input) || input.find("<!DOCTYPE") != std::string_view::npos) {
    return std::nullopt;
  }
  BulkText bulk;
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  const size_t size = input.size();
  size_t copied = 0;  // input up to here is in shortened_
  size_t pos = 0;
  while (pos < size) {
    const void* gt = std::memchr(bytes + pos, '>', size - pos);
    if (gt == nullptr) break;
    const size_t start = static_cast<size_t>(static_cast<const unsigned char*>(gt) - bytes) + 1;
    const size_t end = start + PlainRun(bytes + start, size - start);
    if (end - start >= kMinRun && end < size && bytes[end] == '<') {
      bulk.shortened_.append(input.substr(copied, start - copied));
      bulk.runs_.push_back({bulk.shortened_.size(), input.substr(start, end - start)});
      bulk.shortened_.push_back('A');
      copied = end;
    }
    pos = end > start ? end : start;
  }
  if (bulk.runs_.empty()) return std::nullopt;
  bulk.shortened_.append(input.substr(copied));
  return bulk;
}

std::optional<std::string> BulkText::Restore(size_t offset, size_t size,
                                            size_t* next_run) const {
  std::string out;
  bool restored = false;
  Expand(offset, std::string_view(shortened_).substr(offset, size), next_run,
         [&](std::string_view piece, bool is_run) {
           out.append(piece);
           restored |= is_run;
         });
  if (!restored) return std::nullopt;
  return out;
}

size_t BulkText::SourceOffset(size_t shortened_offset) const {
  size_t offset = shortened_offset;
  for (const Run& run : runs_) {
    if (run.at >= shortened_offset) break;
    offset += run.text.size() - 1;
  }
  return offset;
}

}  // namespace quillovar
