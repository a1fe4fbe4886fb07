// A small read-only INI reader that answers like the Windows profile-string
// service, so that a settings file written for the Windows tool reads the same
// here.
//
// The file is lines of "[section]" and "key=value", LF or CR LF ended. Section
// and key names match ignoring the case of A to Z; blanks around names and
// values are dropped; a value enclosed in a pair of double or single quotes is
// taken without them; at most 2047 bytes of a value are seen. Lines starting
// with ";" are comments. When a section or a key appears twice, the first
// one wins. A UTF-8 byte order mark at the start is skipped; text that
// starts with a UTF-16 byte order mark (either byte order) is read as UTF-16.
#ifndef QUILLOVAR_APP_INI_FILE_H_
#define QUILLOVAR_APP_INI_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillovar {

// One "key=value" line of the file, as the lookups see it.
struct IniEntry {
  // The section it stands under, as written; nullopt before any section line.
  std::optional<std::string_view> section;
  std::string_view key;    // blanks dropped
  std::string_view value;  // blanks dropped, quotes kept
  // False under a later section of a name seen before: lookups search only
  // the first section of a name, as Windows does.
  bool searched = true;
};

class IniFile {
 public:
  // The longest value returned, as through the service's 2048-byte buffer.
  static constexpr size_t kMaxValueLength = 2047;

  // Reads the file at path. A file that does not exist or cannot be read is
  // taken as an empty one, so every lookup gives its default.
  static IniFile Load(const std::string& path);
  explicit IniFile(std::string text);

  // The value of key in section, or default_value when either is missing.
  // A key written without "=" has an empty value.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;

  // The value read as ParseIniInteger does, or default_value when the key is
  // missing or its value is not a number.
  int32_t ReadInteger(std::string_view section, std::string_view key,
                      int32_t default_value) const;

  // Every key line, in the order of the file; the views point into this
  // object.
  std::vector<IniEntry> Entries() const;

 private:
  std::optional<std::string_view> Find(std::string_view section,
                                       std::string_view key) const;

  std::string text_;
};

// The number in text, or nullopt when text is not one as a whole:
//  - "0x" or "0X" at the start of a text longer than two characters stands
//    for "$";
//  - leading spaces (byte 32 only), then at most one "+" or "-";
//  - hexadecimal after "$", "x", "X" or "0x"/"0X": one to eight significant
//    digits; eight digits with the top bit set wrap to a negative number;
//  - otherwise decimal digits within the signed 32-bit range.
// Anything else (empty text, a trailing blank, no digits) gives nullopt.
std::optional<int32_t> ParseIniInteger(std::string_view text);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_INI_FILE_H_
