// The Base64 rules written out plainly, one character at a time, to hold
// the fast decoders to: the unit tests and the fuzz targets share them.
// Header-only, so that a fuzz target needs no test library.
#ifndef QUILLOVAR_TEXT_BASE64_TESTING_H_
#define QUILLOVAR_TEXT_BASE64_TESTING_H_

#include <optional>
#include <string>
#include <string_view>

namespace quillovar::testing {

// Removes the line structure from Base64 text. A text without CR or LF is
// returned unchanged, blanks and tabs included; otherwise every byte of value
// 0 to 32 is removed and all other bytes (127 and 128..255 too) stay in order.
inline std::string StripBlanks(std::string_view text) {
  if (text.find_first_of("\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 32) out += c;
  }
  return out;
}

// Decodes text without skipping anything: nullopt when it is empty or its
// length is not a multiple of 4. "A".."Z", "a".."z", "0".."9" and "+" have
// their standard values and every other byte counts 63; "=" shortens the
// result only as the third (one byte) or else the fourth (two bytes)
// character of the last group.
inline std::optional<std::string> ReferenceDecodeBase64(std::string_view text) {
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

}  // namespace quillovar::testing

#endif  // QUILLOVAR_TEXT_BASE64_TESTING_H_
