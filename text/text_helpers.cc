/*
 * Stateless helpers on byte texts: line-break detection, file-name cleaning, UTF-16 to UTF-8
 * conversion and a comparison that folds ASCII case only. Utf16ToUtf8 reads 16-bit units through a
 * local lambda and hands each resulting code point to AppendUtf8. EqualsIgnoringAsciiCase folds
 * each byte through AsciiLower.
 */
#include "text/text_helpers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quillovar {

bool HasLineBreak(std::string_view text) {
  if (text.empty()) return false;  // data() may be null, which memchr forbids
  return std::memchr(text.data(), '\n', text.size()) != nullptr ||
         std::memchr(text.data(), '\r', text.size()) != nullptr;
}

std::string CleanFileName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '\\':
      case '|':
      case '?':
      case '*':
      case '"':
        c = '_';
        break;
      case '/':
        c = '-';
        break;
      default:
        break;
    }
  }
  return out;
}

static char AsciiLower(char c) {
  // Bytes outside A to Z, UTF-8 lead and continuation bytes among them, pass unchanged.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

namespace {

// Picks the shortest UTF-8 form by range: U+00E0 is below 0x800, so it takes two bytes, 0xC3 0xA0.
// Utf16ToUtf8 never passes more than 0x10FFFF, so four bytes always suffice.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string Utf16ToUtf8(std::string_view bytes, bool little_endian) {
  constexpr uint32_t kReplacement = 0xFFFD;
  // Builds a unit from the two bytes at i in the chosen order; callers keep i + 1 within the text.
  const auto unit = [&](size_t i) -> uint32_t {
    const auto lo =
        static_cast<unsigned char>(bytes[i + (little_endian ? 0 : 1)]);
    const auto hi =
        static_cast<unsigned char>(bytes[i + (little_endian ? 1 : 0)]);
    return static_cast<uint32_t>(hi << 8 | lo);
  };
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const uint32_t u = unit(i);
    if (u < 0xD800 || u > 0xDFFF) {
      AppendUtf8(u, &out);
    } else if (u < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
               unit(i + 2) <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2
      // skips the low unit just used.
      AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00), &out);
      i += 2;
    } else {
      // A lone low surrogate, or a high one not followed by a low one, becomes U+FFFD. The unit
      // after it is then read on its own.
      AppendUtf8(kReplacement, &out);
    }
  }
  // For an even length the loop ends with i equal to the size. An odd last byte leaves i one
  // short, and that byte becomes U+FFFD.
  if (i < bytes.size()) AppendUtf8(kReplacement, &out);
  return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Unequal sizes fail before any byte is compared, which also keeps std::equal within b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace quillovar
