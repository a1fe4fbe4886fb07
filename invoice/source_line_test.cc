/*
 * Checks SourceLine against two tables of rows, each giving source bytes, a declared encoding, a
 * line number and the expected UTF-8 quote. The first table covers line breaks, the 40-character
 * cap, encoding detection and bytes that fail to convert. The second covers terminal controls
 * turned into U+FFFD. Each row's rule is handed to SCOPED_TRACE, so a failing expectation names
 * its row.
 */
#include "invoice/source_line.h"

#include <gtest/gtest.h>

#include <string>

namespace quillovar {
namespace {

using namespace std::string_literals;

// "é" in UTF-8, and the replacement character U+FFFD.
constexpr char kE[] = "\xC3\xA9";
// Expected for every unit that does not convert and every terminal control; these are the same
// three bytes SourceLine appends as its replacement.
constexpr char kBad[] = "\xEF\xBF\xBD";

// Sources holding NUL bytes use the s suffix, since a plain literal turned into a std::string
// would end at the first NUL; "<r>"s likewise makes + concatenate instead of adding two pointers.
TEST(SourceLine, QuotesTheLineInUtf8WhateverTheEncoding) {
  const struct {
    std::string source;
    std::string declared;
    unsigned long line;
    std::string expected;
    const char* rule;
  } cases[] = {
      {"<a>\n<b></a>", "", 2, "<b></a>", "UTF-8, the second line"},
      {"<a>\r\n<b>\r</a>", "", 3, "</a>", "CR LF and CR end lines"},
      {"<a>" + std::string(60, 'x'), "", 1, "<a>" + std::string(37, 'x'),
       "40 characters"},
      {std::string(50, 'x').replace(0, 2, kE), "", 1, kE + std::string(39, 'x'),
       "characters, not bytes"},
      {"<r>\xE8</r>", "", 1, "<r>"s + kBad + "</r>",
       "a Latin-1 byte in a UTF-8 document"},
      {"<r>\xC3</r>", "", 1, "<r>"s + kBad + "</r>",
       "a UTF-8 sequence cut short"},
      {"<r>\xE8\x80</r>", "windows-1252", 1, "<r>\xC3\xA8\xE2\x82\xAC</r>",
       "the declared encoding"},
      {"<r>\xE8</r>", "x-unheard-of", 1, "<r>"s + kBad + "</r>",
       "an encoding iconv does not know reads as UTF-8"},
      {"\xFF\xFE<\0r\0>\0\xE9\0\n\0<\0b\0"s, "UTF-16", 2, "<b",
       "UTF-16 little-endian, line breaks of two bytes"},
      {"\xFF\xFE<\0r\0>\0\xE9\0"s, "", 1, "<r>"s + kE,
       "UTF-16 little-endian with its mark"},
      {"\xFE\xFF\0<\0r\0>\0\xE9"s, "", 1, "<r>"s + kE,
       "UTF-16 big-endian with its mark"},
      {"<\0r\0>\0"s, "", 1, "<r>", "UTF-16 without a mark"},
      {"\xFF\xFE<\0\x00\xD8>\0"s, "", 1, "<"s + kBad + ">", "a lone surrogate"},
      {"\xFF\xFE<\0\x3D\xD8\x00\xDE>\0"s, "", 1, "<\xF0\x9F\x98\x80>",
       "a surrogate pair is one character"},
      {"\xEF\xBB\xBF<r>", "", 1, "<r>", "the UTF-8 mark is not quoted"},
      {"<a>\n", "", 5, "", "a line past the end is empty"},
  };
  // SCOPED_TRACE lasts for this iteration only, so each failure reports the rule of the row that
  // produced it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(SourceLine(c.source, c.declared, c.line), c.expected);
  }
}

// The line goes to a terminal: a control character in it must not clear
// the screen, retitle the window or colour what follows.
TEST(SourceLine, ControlCharactersAreNotQuoted) {
  const struct {
    std::string source;
    std::string declared;
    std::string expected;
    const char* rule;
  } cases[] = {
      {"<r>\x1B]0;x\x07</r>", "", "<r>"s + kBad + "]0;x" + kBad + "</r>",
       "ESC and BEL, a window title"},
      {"<r>\x1B[2J\x1B[32mok</r>", "",
       "<r>"s + kBad + "[2J" + kBad + "[32mok</r>",
       "screen clearing and colour"},
      {"<r>\0\x01\x0B\x0C\x1F</r>"s, "",
       "<r>"s + kBad + kBad + kBad + kBad + kBad + "</r>",
       "every other C0 control, NUL included"},
      {"<r>\t</r>", "", "<r>\t</r>", "tab stays"},
      {"<r>\x7F</r>", "", "<r>"s + kBad + "</r>", "DEL"},
      {"<r>\xC2\x80\xC2\x9B</r>", "", "<r>"s + kBad + kBad + "</r>",
       "C1 controls in UTF-8 (CSI among them)"},
      {"<r>\xC2\xA0\xC2\xBB</r>", "", "<r>\xC2\xA0\xC2\xBB</r>",
       "the characters after the C1 block stay (no-break space, guillemet)"},
      {"<r>\x9B</r>", "ISO-8859-1", "<r>"s + kBad + "</r>",
       "a C1 control from a single-byte encoding"},
      {"<r>\x9B</r>", "windows-1252", "<r>\xE2\x80\xBA</r>",
       "windows-1252's 9B is a quotation mark, not a control"},
      {"\xFF\xFE<\0\x1B\0>\0"s, "", "<"s + kBad + ">", "ESC in UTF-16"},
      {std::string(50, '\x1B'), "",
       [] {
         // Fifty ESC bytes give forty replacements, 120 bytes in all. The cap counts output
         // characters, and each replaced control counts as one, so the last ten bytes are never
         // read.
         std::string forty;
         for (int i = 0; i < 40; ++i) forty += kBad;
         return forty;
       }(),
       "a replaced control counts as one of the 40 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(SourceLine(c.source, c.declared, 1), c.expected);
  }
}

}  // namespace
}  // namespace quillovar
