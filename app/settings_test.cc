/*
 * Tests how ReadSettings fills Settings from an INI file and how ParseIniInteger reads numbers.
 * The first test runs a table of cases. Each case writes its text to a fresh temporary file, reads
 * it with given command-line switches and a left-over destination, then compares the destination
 * and three switches. The second test checks that a missing file, a folder or an empty path gives
 * the defaults with the switches untouched. The third checks ParseIniInteger on signs, blanks, hex
 * prefixes and the int32 bounds. Utf16 builds the UTF-16 inputs that the encoding cases need.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "app/ini_file.h"
#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::TempDir;

// Only the three switches the cases vary; view and stylesheet are not compared here.
struct Switches {
  bool move;
  bool open;
  bool rename;
};

// The command line's /s /a /r, as ReadSettings finds them.
constexpr Switches kNone = {false, false, false};
// Lets a case show that a key overrides a switch that was on, or that an empty file keeps all
// three on.
constexpr Switches kAll = {true, true, true};

// text (ASCII and "à" only) as UTF-16 with its byte order mark.
std::string Utf16(std::string_view text, bool little_endian) {
  // The byte order mark alone tells the reader the order: FF FE for little-endian, FE FF for
  // big-endian.
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (size_t i = 0; i < text.size(); ++i) {
    char unit = text[i];
    // "à" is the two UTF-8 bytes C3 A0 but one UTF-16 unit, 0xE0, so both bytes become a single
    // unit and i skips the second; every other byte is taken as ASCII.
    if (text.substr(i, 2) == "\xC3\xA0") {
      unit = '\xE0';
      ++i;
    }
    // Each unit gets a zero high byte, so 'A' becomes "A\0" little-endian and "\0A" big-endian.
    out += little_endian ? std::string{unit, '\0'} : std::string{'\0', unit};
  }
  return out;
}

// rule labels the case in failure output; ini is the file's exact text; command_line holds the
// switches passed in; destination and expected are what must come back.
struct SettingsCase {
  const char* rule;
  std::string ini;
  Switches command_line;
  std::string destination;
  Switches expected;
};

TEST(ReadSettings, ReadsTheFileAsTheWindowsProfileServiceDoes) {
  // The value is "/" plus 2100 'a's, past the 2047-character limit, so the expected result keeps
  // "/" plus 2046 'a's (2047 characters) and then gets the appended "/".
  const std::string long_value(2100, 'a');
  const SettingsCase cases[] = {
      {"an empty file gives the defaults", "", kAll, "", kAll},
      {"the plain case",
       "[Opzioni]\nDestinazione=/srv/archivio\nSposta=1\n",
       kNone,
       "/srv/archivio/",
       {true, false, false}},
      {"a folder that ends with / is left as it is",
       "[Opzioni]\nDestinazione=/srv/archivio/\n", kNone, "/srv/archivio/",
       kNone},
      {"section and key names in any letter case",
       "[oPZIONI]\ndestinazione=/a\nSPOSTA=1\naPrE=1\nRINOMINA=1\n", kNone,
       "/a/", kAll},
      {"blanks around lines, names and values are dropped",
       "  [Opzioni]  \n \t Destinazione   =  \t/srv/con spazi  \n"
       "Sposta\t=\t1\t\n",
       kNone,
       "/srv/con spazi/",
       {true, false, false}},
      {"CR LF line ends leave no CR in a value",
       "[Opzioni]\r\nDestinazione=/srv/a\r\nApre=1\r\n",
       kNone,
       "/srv/a/",
       {false, true, false}},
      {"the last line needs no line end",
       "[Opzioni]\nRinomina=1",
       kNone,
       "",
       {false, false, true}},
      {"a value in double quotes is taken without them, blanks kept",
       "[Opzioni]\nDestinazione=\" /srv/a \"\nApre=\"1\"\n",
       kNone,
       " /srv/a /",
       {false, true, false}},
      {"a value in single quotes too", "[Opzioni]\nDestinazione='/srv/a'\n",
       kNone, "/srv/a/", kNone},
      {"a quote that is not closed stays", "[Opzioni]\nDestinazione=\"/srv/a\n",
       kNone, "\"/srv/a/", kNone},
      {"a blank inside quotes makes the number invalid",
       "[Opzioni]\nApre=\"1 \"\n", kNone, "", kNone},
      {"comment lines are skipped",
       "; Destinazione=/wrong\n[Opzioni]\n;Sposta=1\n  ; Apre=1\nRinomina=1\n",
       kNone,
       "",
       {false, false, true}},
      {"keys of another section do not count",
       "Sposta=1\n[Altro]\nApre=1\n[Opzioni]\nRinomina=1\n[Dopo]\n"
       "Destinazione=/wrong\n",
       kNone,
       "",
       {false, false, true}},
      {"the first of two equal keys wins",
       "[Opzioni]\nApre=1\nApre=0\n",
       kNone,
       "",
       {false, true, false}},
      {"only the first section of the name is searched",
       "[Opzioni]\nApre=1\n[Altro]\n[OPZIONI]\nApre=0\nSposta=1\n",
       kNone,
       "",
       {false, true, false}},
      {"a UTF-8 byte order mark before the first section",
       "\xEF\xBB\xBF[Opzioni]\nSposta=1\n",
       kNone,
       "",
       {true, false, false}},
      // Notepad's "Unicode": UTF-16 with a byte order mark, CR LF lines.
      {"UTF-16 little-endian",
       Utf16("[Opzioni]\r\nDestinazione=/srv/f\xC3\xA0\r\nSposta=1\r\n", true),
       kNone,
       "/srv/f\xC3\xA0/",
       {true, false, false}},
      {"UTF-16 big-endian",
       Utf16("[Opzioni]\r\nDestinazione=/srv/f\xC3\xA0\r\nApre=1\r\n", false),
       kNone,
       "/srv/f\xC3\xA0/",
       {false, true, false}},
      {"at most 2047 characters of a value are seen",
       "[Opzioni]\nDestinazione=/" + long_value + "\n", kNone,
       std::string("/").append(long_value, 0, 2046).append("/"), kNone},
      {"a number overrides the command line both ways",
       "[Opzioni]\nSposta=0\nApre=1\nRinomina=$0\n",
       {true, false, true},
       "",
       {false, true, false}},
      {"any number but 0 is on",
       "[Opzioni]\nSposta=-1\nApre=0x10\nRinomina=2\n", kNone, "", kAll},
      {"no number, an empty value or a missing key keep the command line",
       "[Opzioni]\nSposta=yes\nApre=\n",
       {true, true, false},
       "",
       {true, true, false}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.rule);
    // A fresh folder per case, so no file from an earlier case is read.
    TempDir dir;
    testing::WriteFile(dir / "quillovar.ini", c.ini);
    Settings switches;
    // ReadSettings builds a new Settings and takes destination only from the file, so this value
    // must never come back; an empty file gives "".
    switches.destination = "/left/over/";
    switches.move = c.command_line.move;
    switches.open = c.command_line.open;
    switches.rename = c.command_line.rename;
    const Settings settings = ReadSettings(dir / "quillovar.ini", switches);
    EXPECT_EQ(settings.destination, c.destination);
    EXPECT_EQ(settings.move, c.expected.move);
    EXPECT_EQ(settings.open, c.expected.open);
    EXPECT_EQ(settings.rename, c.expected.rename);
  }
}

TEST(ReadSettings, AFileThatCannotBeReadGivesTheDefaults) {
  TempDir dir;
  // A folder with a settings file's name exists but cannot be read as a file.
  testing::Shell("mkdir '" + (dir / "folder.ini") + "'");
  // The empty path stands for "no settings file found", as FindSettingsFile reports it.
  for (const std::string& path :
       {dir / "missing.ini", dir / "folder.ini", std::string()}) {
    SCOPED_TRACE(path);
    Settings switches;
    switches.open = true;
    const Settings settings = ReadSettings(path, switches);
    EXPECT_EQ(settings.destination, "");
    EXPECT_FALSE(settings.move);
    // With no file there is no "Apre" key, so the switch stays as the caller set it.
    EXPECT_TRUE(settings.open);
    EXPECT_FALSE(settings.rename);
  }
}

struct IntegerCase {
  const char* rule;
  const char* text;
  std::optional<int32_t> expected;
};

// A text that is not wholly one number gives nullopt. Decimal outside the int32 range is rejected,
// but up to eight significant hex digits wrap: "$FFFFFFFF" gives -1 and "$80000000" gives
// INT32_MIN. A hex prefix is "0x", "0X", "$", "x" or "X", with an optional sign before it.
TEST(ParseIniInteger, AcceptsExactlyTheDefinedForms) {
  const IntegerCase cases[] = {
      {"decimal", "1", 1},
      {"zero", "0", 0},
      {"one sign", "-1", -1},
      {"plus sign", "+7", 7},
      {"leading spaces", "   12", 12},
      {"leading zeros are no overflow", "00000000000012", 12},
      {"largest decimal", "2147483647", INT32_MAX},
      {"smallest decimal", "-2147483648", INT32_MIN},
      {"decimal past the top", "2147483648", std::nullopt},
      {"decimal past the bottom", "-2147483649", std::nullopt},
      {"far past the top", "99999999999999999999", std::nullopt},
      {"only byte 32 is a leading blank", "\t1", std::nullopt},
      {"a trailing blank", "1 ", std::nullopt},
      {"empty", "", std::nullopt},
      {"only blanks", "  ", std::nullopt},
      {"a word", "yes", std::nullopt},
      {"a sign without digits", "-", std::nullopt},
      {"two signs", "+-1", std::nullopt},
      {"a blank after the sign", "- 1", std::nullopt},
      {"an exponent", "1e3", std::nullopt},
      {"0x prefix", "0x10", 16},
      {"0X prefix, digits in any case", "0X1f", 31},
      {"$ prefix", "$10", 16},
      {"x prefix", "x10", 16},
      {"X prefix", "XaB", 171},
      {"0x alone has no digits", "0x", std::nullopt},
      {"$ alone has no digits", "$", std::nullopt},
      {"0x after blanks", "  0x10", 16},
      {"sign before a hex prefix", "-$10", -16},
      {"sign before 0x", "-0x10", -16},
      {"eight digits with the top bit set wrap", "$FFFFFFFF", -1},
      {"the top bit alone", "$80000000", INT32_MIN},
      {"nine significant digits", "$100000000", std::nullopt},
      {"leading zeros are not significant", "$000000000001", 1},
      {"a sign after the prefix", "$-1", std::nullopt},
      {"not a hex digit", "0x1g", std::nullopt},
      {"a second prefix", "0x0x1", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    // The text is quoted in the trace so that leading and trailing blanks show.
    SCOPED_TRACE(std::string(c.rule) + ": \"" + c.text + "\"");
    EXPECT_EQ(ParseIniInteger(c.text), c.expected);
  }
}

}  // namespace
}  // namespace quillovar
