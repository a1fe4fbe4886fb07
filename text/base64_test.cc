#include "text/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "tests/testing/testing.h"
#include "text/cpu.h"
#include "text/error.h"

namespace quillovar {
namespace {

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

struct DecodeCase {
  const char* input;
  const char* hex;  // nullptr: the decoder must refuse the input
  const char* rule;
};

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
    {"", nullptr, "empty text"},
    {"TWF", nullptr, "length not a multiple of 4"},
    {"TWFuT", nullptr, "length not a multiple of 4"},
    {"TW Fu", nullptr, "a blank counts as a character"},
};

TEST(DecodeBase64, WorkedExamples) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(std::string(c.rule) + ": \"" + c.input + "\"");
    if (c.hex == nullptr) {
      try {
        DecodeBase64(c.input);
        ADD_FAILURE() << "expected an error";
      } catch (const Error& e) {
        EXPECT_EQ(e.kind(), "EJVCLException");
        EXPECT_EQ(e.message(), "Base64: Incorrect string format");
      }
    } else {
      EXPECT_EQ(Hex(DecodeBase64(c.input)), c.hex);
    }
  }
}

TEST(DecodeBase64, HighBytesAndControlBytesCount63) {
  EXPECT_EQ(Hex(DecodeBase64("\xC3\xA8\t/")), "FF FF FF");
}

struct StrippedCase {
  std::string input;
  const char* hex;  // nullptr: refused
  const char* rule;
};

TEST(DecodeBase64OfStripped, MatchesStripThenDecode) {
  const StrippedCase cases[] = {
      {"TWFu\r\nTWFu\r\n", "4D 61 6E 4D 61 6E", "CR LF between lines"},
      {"TW\nFu", "4D 61 6E", "a line break inside a group"},
      {"T\nW\nF\nu\n", "4D 61 6E", "one character per line"},
      {"TWFu TQ==\n", "4D 61 6E 4D", "with a line break, blanks go too"},
      {"\n\t TQ=\n=  \n", "4D", "padding split by a line break"},
      {"TWFuT\n", nullptr, "length counted without blanks"},
      {"\r\n \t", nullptr, "only blanks is empty"},
      {"TW Fu", nullptr, "no line break: blanks stay and count"},
      {"TW\x7F" "u\n", "4D 6F EE", "byte 127 is not a blank"},
  };
  for (const StrippedCase& c : cases) {
    SCOPED_TRACE(c.rule);
    if (c.hex == nullptr) {
      EXPECT_THROW(DecodeBase64OfStripped(c.input), Error);
    } else {
      EXPECT_EQ(Hex(DecodeBase64OfStripped(c.input)), c.hex);
    }
  }
}

TEST(DecodeBase64OfStripped, LongWrappedTextRoundTrips) {
  // 76-column lines, as mail and most invoicing software wrap them.
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7 + 3);
  const std::string flat = testing::EncodeBase64(bytes);
  std::string wrapped;
  for (size_t i = 0; i < flat.size(); i += 76) {
    wrapped += flat.substr(i, 76) + "\r\n";
  }
  EXPECT_EQ(DecodeBase64(flat), bytes);
  EXPECT_EQ(DecodeBase64OfStripped(wrapped), bytes);
}

}  // namespace
}  // namespace quillovar

namespace quillovar {
namespace {

TEST(DecodeBase64OfStrippedInPieces, JoinsToTheWholeResult) {
  std::string bytes(3 * 1000 * 1000 + 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
  const std::string flat = testing::EncodeBase64(bytes);
  const std::string wrapped = testing::EncodeBase64(bytes, 76);
  for (const std::string* text : {&flat, &wrapped}) {
    SCOPED_TRACE(text == &flat ? "one line" : "76-column lines");
    std::string joined;
    size_t pieces = 0;
    const std::optional<Base64Shape> shape = MeasureBase64OfStripped(*text);
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->decoded, bytes.size());
    EXPECT_TRUE(DecodeBase64OfStrippedInPieces(*text, [&](std::string_view piece) {
      joined.append(piece);
      ++pieces;
      return true;
    }));
    EXPECT_EQ(joined, bytes);
    EXPECT_GT(pieces, 1u);
  }
  for (const char* bad : {"TWFuT\n", "TW Fu", "", "\r\n"}) {
    EXPECT_FALSE(MeasureBase64OfStripped(bad).has_value()) << bad;
  }
  EXPECT_EQ(MeasureBase64OfStripped("TQ=\n=")->decoded, 1u);
}

}  // namespace
}  // namespace quillovar

namespace quillovar {
namespace {

// The rules written out one character at a time, to hold the decoders to.
std::optional<std::string> ReferenceDecode(std::string text) {
  if (text.find_first_of("\r\n") != std::string::npos) {
    std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) <= 32; });
  }
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  const auto value = [](unsigned char c) -> unsigned {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : 63;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    unsigned n = 0;
    for (size_t k = 0; k < 4; ++k) n = n << 6 | value(text[i + k]);
    out += static_cast<char>(n >> 16);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n);
  }
  if (text[text.size() - 2] == '=') {
    out.resize(out.size() - 2);
  } else if (text.back() == '=') {
    out.resize(out.size() - 1);
  }
  return out;
}

// Texts of every kind of byte, with runs long enough for the wide decoder
// and blanks, line breaks and odd bytes falling anywhere in its blocks.
TEST(DecodeBase64, WideAndNarrowDecodersFollowTheRules) {
  std::mt19937 random(20261213);
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Blanks at the end count as characters, and so for "=", where no line
  // break makes them blanks to skip.
  const std::string fixed[] = {"TQ= ", "TWE\t", "TQ=\x01", std::string("TQ\0=", 4),
                               "TQ= \n", "TQ\n= "};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t length = round < 6 ? 0 : random() % 400;
    const unsigned odd_per_mille = random() % 3 == 0 ? 0 : random() % 60;
    for (size_t i = 0; i < length; ++i) {
      const unsigned pick = random() % 1000;
      if (pick < odd_per_mille) {
        text += static_cast<char>(random() % 256);
      } else if (pick < odd_per_mille + 15) {
        text += "\r\n ="[random() % 4];
      } else {
        text += alphabet[random() % 64];
      }
    }
    if (random() % 2 == 0) text.resize(text.size() / 4 * 4);
    if (round < 6) text = fixed[round];
    const std::optional<std::string> expected = ReferenceDecode(text);
    for (bool wide : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "round " << round << (wide ? ", wide" : ", narrow"));
      AllowAvx2(wide);
      EXPECT_EQ(TryDecodeBase64OfStripped(text), expected);
      const std::optional<Base64Shape> shape = MeasureBase64OfStripped(text);
      ASSERT_EQ(shape.has_value(), expected.has_value());
      std::string joined;
      const bool decoded = DecodeBase64OfStrippedInPieces(text, [&](std::string_view piece) {
        joined.append(piece);
        return true;
      });
      ASSERT_EQ(decoded, expected.has_value());
      if (!expected) continue;
      EXPECT_EQ(shape->decoded, expected->size());
      EXPECT_EQ(joined, *expected);
      if (text.find_first_of("\r\n") == std::string::npos) {
        EXPECT_EQ(DecodeBase64(text), *expected);
      }
    }
  }
  AllowAvx2(true);
}

}  // namespace
}  // namespace quillovar
