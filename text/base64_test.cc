/*
 * Checks the Base64 decoders against fixed cases, against a reference decoder (strip blanks, then
 * decode one character at a time), and on round trips of encoded bytes. DecodeBase64,
 * DecodeBase64InPieces and DecodedBase64Size must agree on each text, so one rule holds across all
 * three. The random and strict-line tests call AllowAvx2 with true and false around each check so
 * that the wide and the narrow paths both run. Each of those tests sets AllowAvx2 back to true
 * before it ends, so the tests after it start from the default.
 */
#include "text/base64.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/testing/testing.h"
#include "text/base64_testing.h"
#include "text/cpu.h"

namespace quillovar {
namespace {

using testing::ReferenceDecodeBase64;
using testing::StripBlanks;

// Spaced upper-case hex, so a failed comparison shows byte by byte where two results part: "Ma"
// gives "4D 61", and an empty string gives "".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Copies only the count DecodeBase64 returns, because the storage also holds slack bytes past the
// result; a refused text becomes nullopt.
std::optional<std::string> Decode(std::string_view text,
                                  Blanks blanks = Blanks::kSkipAcrossLines) {
  std::unique_ptr<char[]> storage;
  const std::optional<size_t> size = DecodeBase64(text, &storage, blanks);
  if (!size) return std::nullopt;
  return std::string(storage.get(), *size);
}

// The sink always returns true, so decoding never stops early and the joined pieces are the whole
// result; pieces, when given, counts the sink's calls.
std::optional<std::string> DecodeInPieces(std::string_view text,
                                          size_t* pieces = nullptr) {
  std::string joined;
  const bool decoded = DecodeBase64InPieces(text, [&](std::string_view piece) {
    joined.append(piece);
    if (pieces != nullptr) ++*pieces;
    return true;
  });
  if (!decoded) return std::nullopt;
  return joined;
}

// The oracle for the decoders: strip, then decode one character at a time.
// Skipping blanks always is stripping a text that has a line break.
std::optional<std::string> Expected(const std::string& text, Blanks blanks) {
  // Appending "\n" gives the text a line break, and StripBlanks strips only then; that matches
  // kSkip, which skips blanks with or without one. The added LF is itself a blank and is stripped.
  return ReferenceDecodeBase64(
      StripBlanks(blanks == Blanks::kSkip ? text + "\n" : text));
}

// Shows the rule the oracle and kSkipAcrossLines share: bytes 0 to 32 go only when a CR or LF is
// present, and bytes 127 and above always stay.
TEST(StripBlanks, RemovesEveryByteUpTo32OnlyWhenThereIsALineBreak) {
  const struct {
    std::string input;
    std::string stripped;
    const char* rule;
  } rows[] = {
      {"QU JD\t", "QU JD\t", "one line: blanks and tabs stay"},
      {"", "", "nothing stays nothing"},
      {"QU JD\r\n", "QUJD", "with a line break every blank goes"},
      {std::string("a\x01 b\nc\x7F\xC3\xA8", 9), "abc\x7F\xC3\xA8",
       "control bytes go; 127 and high bytes stay"},
      {std::string("\0x\r", 3), "x", "NUL is a blank too"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(StripBlanks(row.input), row.stripped);
  }
  EXPECT_EQ(StripBlanks(std::string_view()), "");  // a view of nothing
}

// hex holds the expected bytes as Hex writes them, so a case reads the same as a failure message.
struct DecodeCase {
  std::string input;
  const char* hex;  // nullptr: the decoder must refuse the input
  const char* rule;
  Blanks blanks = Blanks::kSkipAcrossLines;
};

// Worked value: in "TQ==", T is 19 and Q is 16, so the byte is 19 << 2 | 16 >> 4 = 77 = 4D. In
// "T===", "=" counts 63, so 19 << 2 | 63 >> 4 = 79 = 4F.
const DecodeCase kDecodeCases[] = {
    {"TWFu", "4D 61 6E", "plain group of three bytes"},
    {"TWE=", "4D 61", "fourth '=' gives two bytes"},
    {"TQ==", "4D", "third '=' gives one byte"},
    {"TQ=A", "4D", "third '=' wins; the fourth is not looked at"},
    {"T===", "4F", "'=' counts 63 in the first byte"},
    {"====", "FF", "all padding still decodes one byte"},
    {"--__", "FF FF FF", "URL-safe characters count 63, no error"},
    {"A=BC", "03 F0 42", "'=' outside the tail positions is 63"},
    {"TWFuTWFu", "4D 61 6E 4D 61 6E", "two groups"},
    {"TQ==TWFu", "4D 0F FF 4D 61 6E", "'=' inside a non-final group is 63"},
    {"\xC3\xA8\t/", "FF FF FF", "high bytes and control bytes count 63"},
    {"", nullptr, "empty text"},
    {"TWF", nullptr, "length not a multiple of 4"},
    {"TWFuT", nullptr, "length not a multiple of 4"},
    {"TW Fu", nullptr, "no line break: a blank counts as a character"},
    // With a line break anywhere, every blank is skipped.
    {"TWFu\r\nTWFu\r\n", "4D 61 6E 4D 61 6E", "CR LF between lines"},
    {"TW\nFu", "4D 61 6E", "a line break inside a group"},
    {"T\nW\nF\nu\n", "4D 61 6E", "one character per line"},
    {"TWFu TQ==\n", "4D 61 6E 4D", "with a line break, blanks go too"},
    {"\n\t TQ=\n=  \n", "4D", "padding split by a line break"},
    {"TWFuT\n", nullptr, "length counted without blanks"},
    {"\r\n \t", nullptr, "only blanks is empty"},
    {"TW\x7Fu\n", "4D 6F EE", "byte 127 is not a blank"},
    // The envelope's rule: blanks are skipped with or without a line break.
    {"TW Fu", "4D 61 6E", "blanks inside one line skipped", Blanks::kSkip},
    {" TWFu\t", "4D 61 6E", "blanks around one line skipped", Blanks::kSkip},
    {"TQ= =", "4D", "padding split by a blank", Blanks::kSkip},
    {"TW Fu T", nullptr, "length counted without blanks", Blanks::kSkip},
    {" \t", nullptr, "only blanks is empty", Blanks::kSkip},
};

TEST(DecodeBase64, FollowsTheLenientRules) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(std::string(c.rule) + ": \"" + c.input + "\"");
    const std::optional<std::string> decoded = Decode(c.input, c.blanks);
    if (c.hex == nullptr) {
      EXPECT_EQ(decoded, std::nullopt);
    } else {
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(Hex(*decoded), c.hex);
    }
    // DecodeInPieces and DecodedBase64Size take no Blanks argument and follow the default rule, so
    // the kSkip cases are checked with DecodeBase64 only.
    if (c.blanks == Blanks::kSkipAcrossLines) {
      EXPECT_EQ(DecodeInPieces(c.input), decoded);
      EXPECT_EQ(
          DecodedBase64Size(c.input),
          decoded ? std::optional<size_t>(decoded->size()) : std::nullopt);
    }
  }
}

TEST(DecodeBase64, LongWrappedTextRoundTrips) {
  // 76-column lines, as mail and most invoicing software wrap them.
  std::string bytes;
  // Stepping by 7 makes the bytes cycle through every value modulo 256, so all six-bit values show
  // up.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7 + 3);
  const std::string flat = testing::EncodeBase64(bytes);
  std::string wrapped;
  // 1000 bytes encode to 1336 letters, the last group padded with "==", giving 17 full lines of 76
  // letters and a last line of 44.
  for (size_t i = 0; i < flat.size(); i += 76) {
    wrapped += flat.substr(i, 76) + "\r\n";
  }
  EXPECT_EQ(Decode(flat), bytes);
  EXPECT_EQ(Decode(wrapped), bytes);
}

TEST(DecodeBase64InPieces, JoinsToTheWholeResult) {
  // 3000002 bytes leave 2 in the last group, so it ends in one "="; the 4000004 letters span four
  // pieces of 1 << 20 input bytes, which EXPECT_GT(pieces, 1) needs.
  std::string bytes(3 * 1000 * 1000 + 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 131 + 7);
  }
  const std::string flat = testing::EncodeBase64(bytes);
  const std::string wrapped = testing::EncodeBase64(bytes, 76);
  for (const std::string* text : {&flat, &wrapped}) {
    SCOPED_TRACE(text == &flat ? "one line" : "76-column lines");
    size_t pieces = 0;
    EXPECT_EQ(DecodedBase64Size(*text), bytes.size());
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print two strings of megabytes.
    EXPECT_TRUE(DecodeInPieces(*text, &pieces) == bytes);
    EXPECT_GT(pieces, 1u);
  }
  for (const char* bad : {"TWFuT\n", "TW Fu", "", "\r\n"}) {
    EXPECT_FALSE(DecodedBase64Size(bad).has_value()) << bad;
  }
  // With the LF skipped the text is "TQ==", which gives one byte.
  EXPECT_EQ(DecodedBase64Size("TQ=\n="), 1u);
}

// Texts of every kind of byte, with runs long enough for the wide decoder
// and blanks, line breaks and odd bytes falling anywhere in its blocks.
TEST(DecodeBase64, WideAndNarrowDecodersFollowTheRules) {
  // A fixed seed, so a failing round is the same on every run.
  std::mt19937 random(20261213);
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Blanks at the end count as characters, and so for "=", where no line
  // break makes them blanks to skip.
  const std::string fixed[] = {
      "TQ= ", "TWE\t", "TQ=\x01", std::string("TQ\0=", 4), "TQ= \n", "TQ\n= "};
  // Rounds 0 to 5 draw a length of 0 and then take the fixed texts instead; the random calls still
  // run, so the later rounds stay the same.
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t length = round < 6 ? 0 : random() % 400;
    // A third of the rounds hold no odd bytes, so they keep long runs of letters for the wide
    // decoder.
    const size_t odd_per_mille = random() % 3 == 0 ? 0 : random() % 60;
    for (size_t i = 0; i < length; ++i) {
      const size_t pick = random() % 1000;
      if (pick < odd_per_mille) {
        text += static_cast<char>(random() % 256);
      } else if (pick < odd_per_mille + 15) {
        // Picks CR, LF, space or "=" with equal odds, about 15 bytes in 1000.
        text += "\r\n ="[random() % 4];
      } else {
        text += alphabet[random() % 64];
      }
    }
    // Trimming half the texts to a multiple of 4 makes many of them pass the length check, so the
    // decoding itself is compared and not only the refusal.
    if (random() % 2 == 0) text.resize(text.size() / 4 * 4);
    if (round < 6) text = fixed[round];
    const std::optional<std::string> expected =
        Expected(text, Blanks::kSkipAcrossLines);
    for (bool wide : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << "round " << round << (wide ? ", wide" : ", narrow"));
      AllowAvx2(wide);
      EXPECT_EQ(Decode(text), expected);
      EXPECT_EQ(Decode(text, Blanks::kSkip), Expected(text, Blanks::kSkip));
      EXPECT_EQ(DecodeInPieces(text), expected);
      EXPECT_EQ(
          DecodedBase64Size(text),
          expected ? std::optional<size_t>(expected->size()) : std::nullopt);
    }
  }
  // Restores the default so that later tests use the wide path where the machine has one.
  AllowAvx2(true);
}

// Strict lines: each letter is checked as it is decoded, wherever it falls in
// the wide decoder's blocks (the last block of a line overlaps the one
// before when the width is no multiple of 32), and the line ends are passed
// over.
TEST(DecodeStrictBase64Lines, DecodesLettersAndRefusesAnyOtherByte) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 37 + 11);
  const std::string flat = testing::EncodeBase64(bytes);
  // Widths 4 and 28 are below 32 and take the scalar path even when AVX2 is allowed. 36, 76 and
  // 100 are no multiple of 32, so their last block overlaps the one before.
  for (const size_t width : {4, 28, 32, 36, 64, 76, 100}) {
    for (const std::string_view line_end : {"\n", "\r\n"}) {
      const size_t lines = 20;
      std::string text;
      for (size_t line = 0; line < lines; ++line) {
        text += flat.substr(line * width, width);
        text += line_end;
      }
      // At most 2000 of the 4000 letters are used, so the slice has no padding and a strict
      // decoder takes it whole.
      const std::optional<std::string> expected =
          Decode(flat.substr(0, lines * width));
      ASSERT_TRUE(expected.has_value());
      for (bool wide : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "width " << width << ", "
                                          << (wide ? "wide" : "narrow"));
        AllowAvx2(wide);
        const size_t stride = width + line_end.size();
        // The 32 extra bytes are the room the header allows the strict decoder to write past the
        // result.
        std::string out(lines * width / 4 * 3 + 32, '\0');
        EXPECT_TRUE(DecodeStrictBase64Lines(text.data(), lines, width, stride,
                                            out.data()));
        EXPECT_EQ(Hex(out.substr(0, expected->size())), Hex(*expected));
        // Each byte that is no letter, at every place of a line.
        for (const char odd : {'=', ' ', '\n', '-', '\x80', '\0'}) {
          for (size_t at = 0; at < width; ++at) {
            std::string broken = text;
            broken[7 * stride + at] = odd;
            EXPECT_FALSE(DecodeStrictBase64Lines(broken.data(), lines, width,
                                                 stride, out.data()))
                << "byte " << int{odd} << " at " << at;
          }
        }
      }
    }
  }
  AllowAvx2(true);
}

}  // namespace
}  // namespace quillovar
