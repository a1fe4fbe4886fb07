#include "text/base64.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "text/error.h"
#include "text/text_helpers.h"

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

inline uint32_t Group(const unsigned char* in) {
  return kTables.shift18[in[0]] | kTables.shift12[in[1]] |
         kTables.shift6[in[2]] | kTables.shift0[in[3]];
}

inline void Store(uint32_t n, char* out) {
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

// What the length check of a text with blanks to skip found.
struct StrippedShape {
  size_t significant = 0;  // bytes above 32
  size_t decoded = 0;
};

StrippedShape CheckStripped(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  StrippedShape shape;
  for (size_t i = 0; i < text.size(); ++i) {
    shape.significant += in[i] > 32;
  }
  if (shape.significant == 0 || shape.significant % 4 != 0) {
    ThrowFormatError();
  }
  char last[2] = {0, 0};
  for (size_t i = text.size(), found = 0; i > 0 && found < 2;) {
    --i;
    if (in[i] > 32) last[1 - found++] = static_cast<char>(in[i]);
  }
  shape.decoded = shape.significant / 4 * 3 - PaddingCut(last[0], last[1]);
  return shape;
}

// Decodes text that may hold blanks, group by group, across calls: a group
// split by a line break or by the end of one piece is completed from the
// next bytes. Writes three bytes for every group, padding included.
class BlankSkippingDecoder {
 public:
  // Decodes in[0..size) to dest; returns the end of what was written.
  char* Decode(const unsigned char* in, size_t size, char* dest) {
    size_t pos = 0;
    for (;;) {
      if (carried_ == 0) {
        // Most groups lie whole inside a line: four loads, one test.
        for (; size - pos >= 4; pos += 4, dest += 3) {
          const uint32_t n = Group(in + pos);
          if (n & kBlank) break;
          Store(n, dest);
        }
      }
      if (pos == size) return dest;
      const unsigned char c = in[pos++];
      if (c <= 32) continue;
      carry_[carried_] = c;
      if (++carried_ == 4) {
        Store(Group(carry_), dest);
        dest += 3;
        carried_ = 0;
      }
    }
  }

 private:
  unsigned char carry_[4] = {0, 0, 0, 0};
  size_t carried_ = 0;
};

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
    Store(Group(in + i) & ~kBlank, dest);
  }
  out.resize(out.size() - PaddingCut(text[length - 2], text[length - 1]));
  return out;
}

size_t DecodedSizeOfStripped(std::string_view text) {
  if (!HasLineBreak(text)) {
    if (text.empty() || text.size() % 4 != 0) ThrowFormatError();
    return text.size() / 4 * 3 -
           PaddingCut(text[text.size() - 2], text[text.size() - 1]);
  }
  return CheckStripped(text).decoded;
}

std::string DecodeBase64OfStripped(std::string_view text) {
  if (!HasLineBreak(text)) {
    return DecodeBase64(text);
  }
  const StrippedShape shape = CheckStripped(text);
  std::string out(shape.significant / 4 * 3, '\0');
  BlankSkippingDecoder decoder;
  decoder.Decode(reinterpret_cast<const unsigned char*>(text.data()),
                 text.size(), out.data());
  out.resize(shape.decoded);
  return out;
}

void DecodeBase64OfStrippedInPieces(
    std::string_view text, const std::function<bool(std::string_view)>& sink) {
  const bool blanks = HasLineBreak(text);
  const size_t total = DecodedSizeOfStripped(text);
  // A piece of input decodes to at most three quarters of its size, plus
  // one group completed from the previous piece.
  constexpr size_t kPieceIn = 1 << 20;
  const auto buffer = std::make_unique<char[]>(kPieceIn / 4 * 3 + 3);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  BlankSkippingDecoder decoder;
  size_t produced = 0;
  for (size_t pos = 0; pos < text.size() && produced < total;) {
    const size_t piece = std::min(kPieceIn, text.size() - pos);
    char* end;
    if (blanks) {
      end = decoder.Decode(in + pos, piece, buffer.get());
    } else {
      end = buffer.get();
      for (size_t i = 0; i < piece; i += 4, end += 3) {
        Store(Group(in + pos + i) & ~kBlank, end);
      }
    }
    pos += piece;
    size_t size = static_cast<size_t>(end - buffer.get());
    size = std::min(size, total - produced);  // the padding's cut, at the end
    produced += size;
    if (size > 0 && !sink(std::string_view(buffer.get(), size))) return;
  }
}

}  // namespace quillovar
