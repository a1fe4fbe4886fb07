/*
 * Checks ScanPlainRun and StrictBase64RunLength against plain byte-by-byte scans on random
 * Base64-like texts. Each text is scanned with the wide path and then the narrow one. A run's
 * expected length is the prefix accepted by Loose or Strict.
 */
#include "text/scan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <string_view>

#include "text/cpu.h"

namespace quillovar {
namespace {

// Reference set for ScanPlainRun: letters, digits, "+", "/", "=" and the blanks space, tab, CR and
// LF.
bool Loose(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("+/= \t\r\n").find(static_cast<char>(c)) !=
             std::string_view::npos;
}

// Reference set for StrictBase64RunLength: unlike Loose, it has no "=", space or tab, so a padded
// or blank-split text ends its strict run earlier.
bool Strict(unsigned char c) {
  return std::isalnum(c) || std::string_view("+/\r\n").find(
                                static_cast<char>(c)) != std::string_view::npos;
}

// Texts of Base64 with a stray byte and CRs at every distance from the
// block edges, scanned with and without the wide path.
TEST(Scan, RunsAndCarriageReturnsFollowTheByteSets) {
  // A fixed seed makes every failure repeat with the same texts.
  std::mt19937 random(13122026);
  const std::string letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \t\n";
  for (int round = 0; round < 4000; ++round) {
    std::string text(random() % 200, 'A');
    for (char& c : text) c = letters[random() % letters.size()];
    if (!text.empty() && random() % 2 == 0) text[random() % text.size()] = '\r';
    if (!text.empty() && random() % 3 != 0) {
      // The stray byte may be any of the 256 values, inside or outside either set, so it may end
      // both runs, one, or neither.
      text[random() % text.size()] = static_cast<char>(random() % 256);
    }
    size_t loose = 0;
    while (loose < text.size() && Loose(text[loose])) ++loose;
    size_t strict = 0;
    while (strict < text.size() && Strict(text[strict])) ++strict;
    // Only a CR inside the loose run counts, so a CR after a byte that ends the run leaves has_cr
    // false.
    const bool has_cr = text.substr(0, loose).find('\r') != std::string::npos;
    for (bool wide : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << "round " << round << (wide ? ", wide" : ", narrow"));
      AllowAvx2(wide);
      const PlainRun run = ScanPlainRun(text);
      EXPECT_EQ(run.length, loose);
      EXPECT_EQ(run.has_cr, has_cr);
      EXPECT_EQ(StrictBase64RunLength(text), strict);
    }
  }
  // Turns the wide path back on, so that later tests do not inherit the narrow one.
  AllowAvx2(true);
}

}  // namespace
}  // namespace quillovar
