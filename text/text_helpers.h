// Small operations on byte texts shared by the envelope and invoice steps.
// They keep no state and have no side effects.
#ifndef QUILLOVAR_TEXT_TEXT_HELPERS_H_
#define QUILLOVAR_TEXT_TEXT_HELPERS_H_

#include <string>
#include <string_view>

namespace quillovar {

// The UTF-8 byte order mark, which Windows editors put before a text.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// True when the text holds a CR or an LF byte: Base64 text then has its
// blanks skipped.
bool HasLineBreak(std::string_view text);

// Makes a text from an invoice usable as part of a file name: each of
// < > : \ | ? * and the double quote becomes "_", each "/" becomes "-".
// Works on bytes and keeps the length; UTF-8 sequences are never broken
// because only ASCII bytes are replaced.
std::string CleanFileName(std::string_view text);

// UTF-16 text (without its byte order mark) in UTF-8. A surrogate without
// its pair becomes U+FFFD, and so does an odd last byte.
std::string Utf16ToUtf8(std::string_view bytes, bool little_endian);

// Compares ignoring the case of the letters A to Z only.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_TEXT_HELPERS_H_
