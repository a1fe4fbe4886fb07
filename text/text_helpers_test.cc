/*
 * Table-driven tests of CleanFileName, Utf16ToUtf8 and EqualsIgnoringAsciiCase. Each case carries
 * its input or the rule it checks, shown when it fails.
 */
#include "text/text_helpers.h"

#include <gtest/gtest.h>

namespace quillovar {
namespace {

TEST(CleanFileName, ReplacesReservedCharacters) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"12/2019", "12-2019"},
      {"A:B", "A_B"},
      {"\"Rossi\" Srl", "_Rossi_ Srl"},
      {"a<b>c\\d|e?f*g", "a_b_c_d_e_f_g"},
      {"a/b:c.pdf", "a-b_c.pdf"},
      {"Società\x01.pdf", "Società\x01.pdf"},  // UTF-8 and controls stay
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanFileName(c.in), c.out) << c.in;
  }
}

TEST(Utf16ToUtf8, ConvertsEveryCodePointAndReplacesWhatIsBroken) {
  using namespace std::string_literals;
  // The s-literals build std::string fields that keep embedded zero bytes, which a const char*
  // would cut off.
  const struct {
    std::string le;  // little-endian bytes
    std::string utf8;
    const char* rule;
  } cases[] = {
      {"a\0"s, "a", "ASCII"},
      {"\xE0\0"s, "\xC3\xA0", "two bytes"},
      {"\xAC\x20"s, "\xE2\x82\xAC", "three bytes"},
      {"\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80", "a surrogate pair"},
      {"\x3D\xD8"
       "a\0"s,
       "\xEF\xBF\xBD"
       "a",
       "a high surrogate alone"},
      {"\x00\xDE"
       "a\0"s,
       "\xEF\xBF\xBD"
       "a",
       "a low surrogate alone"},
      {"a\0b"s, "a\xEF\xBF\xBD", "an odd last byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(Utf16ToUtf8(c.le, true), c.utf8);
    std::string be = c.le;
    // Swapping each byte pair gives the big-endian form of the same units, so one table checks
    // both orders. An odd last byte stays unpaired.
    for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
    EXPECT_EQ(Utf16ToUtf8(be, false), c.utf8);
  }
}

TEST(EqualsIgnoringAsciiCase, FoldsOnlyAToZ) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("/A", "/a"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase(".XmL", ".xml"));
  // These two-byte forms differ only in a second byte outside A to Z, so no folding makes them
  // equal.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x80", "\xC3\xA0"));  // À, à
  // A prefix is not equal, because the sizes differ.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("/ab", "/a"));
}

}  // namespace
}  // namespace quillovar
