#include "text/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/error.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

// Four tables, each holding the six-bit value already shifted into its place
// in the 24-bit group, so that a group decodes with four loads and three ORs.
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
    t.shift18[c] = SixBits(c) << 18;
    t.shift12[c] = SixBits(c) << 12;
    t.shift6[c] = SixBits(c) << 6;
    t.shift0[c] = SixBits(c);
  }
  return t;
}

constexpr DecodeTables kTables = MakeTables();

inline void DecodeGroup(const unsigned char* in, char* out) {
  const uint32_t n = kTables.shift18[in[0]] | kTables.shift12[in[1]] |
                     kTables.shift6[in[2]] | kTables.shift0[in[3]];
  out[0] = static_cast<char>(n >> 16);
  out[1] = static_cast<char>(n >> 8);
  out[2] = static_cast<char>(n);
}

[[noreturn]] void ThrowFormatError() {
  throw Error("EJVCLException", "Base64: Incorrect string format");
}

// Bytes the last group gives up: the full three-byte decode of a group starts
// with the one- and two-byte results, so "=" only shortens the output.
size_t PaddingCut(char third, char fourth) {
  if (third == '=') return 2;
  if (fourth == '=') return 1;
  return 0;
}

}  // namespace

std::string DecodeBase64(std::string_view text) {
  const size_t length = text.size();
  if (length == 0 || length % 4 != 0) {
    ThrowFormatError();
  }
  std::string out(length / 4 * 3, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  char* dest = out.data();
  for (size_t i = 0; i < length; i += 4, dest += 3) {
    DecodeGroup(in + i, dest);
  }
  out.resize(out.size() - PaddingCut(text[length - 2], text[length - 1]));
  return out;
}

std::string DecodeBase64OfStripped(std::string_view text) {
  if (!HasLineBreak(text)) {
    return DecodeBase64(text);
  }
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t length = 0;
  for (size_t i = 0; i < size; ++i) {
    length += in[i] > 32;
  }
  if (length == 0 || length % 4 != 0) {
    ThrowFormatError();
  }
  // The last two significant characters decide the padding.
  char last[2] = {0, 0};
  for (size_t i = size, found = 0; i > 0 && found < 2;) {
    --i;
    if (in[i] > 32) {
      last[1 - found++] = static_cast<char>(in[i]);
    }
  }

  std::string out(length / 4 * 3, '\0');
  char* dest = out.data();
  unsigned char carry[4];
  size_t carried = 0;
  size_t pos = 0;
  while (pos < size) {
    while (pos < size && in[pos] <= 32) ++pos;
    size_t run_end = pos;
    while (run_end < size && in[run_end] > 32) ++run_end;
    // Groups lie whole inside a line except where a line break splits one;
    // those few go through carry.
    while (pos < run_end) {
      if (carried == 0) {
        for (; run_end - pos >= 4; pos += 4, dest += 3) {
          DecodeGroup(in + pos, dest);
        }
        if (pos == run_end) break;
      }
      carry[carried] = in[pos++];
      if (++carried == 4) {
        DecodeGroup(carry, dest);
        dest += 3;
        carried = 0;
      }
    }
  }
  out.resize(out.size() - PaddingCut(last[0], last[1]));
  return out;
}

}  // namespace quillovar
