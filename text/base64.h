// The lenient Base64 decoder that invoices need.
//
// It never rejects a character and checks only the length: "A".."Z", "a".."z",
// "0".."9" and "+" have their standard values and every other byte counts as
// 63 ("/" correctly, and equally "=", "-", "_", blanks and bytes >= 128).
// "=" is special only in the last group of four: a third character "=" gives
// one byte, else a fourth "=" gives two.
#ifndef QUILLOVAR_TEXT_BASE64_H_
#define QUILLOVAR_TEXT_BASE64_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace quillovar {

// How blanks, the bytes of value 32 or less, are taken.
enum class Blanks {
  // Skipped where the text holds a line break (CR or LF), else characters
  // like any other: the rule for attachments.
  kSkipAcrossLines,
  // Always skipped: the rule for a Base64 text envelope, whose lines are
  // joined with line breaks before they are decoded.
  kSkip,
};

// Decodes text into fresh storage, put into *out, and returns the number of
// bytes decoded. Returns nullopt, with *out empty, when the text without its
// skipped blanks is empty or its length is not a multiple of 4.
std::optional<size_t> DecodeBase64(std::string_view text,
                                   std::unique_ptr<char[]>* out,
                                   Blanks blanks = Blanks::kSkipAcrossLines);

// The number of bytes DecodeBase64(text) gives, or nullopt where it fails,
// found without decoding.
std::optional<size_t> DecodedBase64Size(std::string_view text);

// Decodes as DecodeBase64(text) does, handing the result to sink in
// consecutive pieces of at most about a megabyte, so that a large attachment
// is never held whole; stops early when sink returns false. Returns false
// where DecodeBase64(text) fails: by then sink may have had part of a
// result, which the caller throws away.
bool DecodeBase64InPieces(std::string_view text,
                          const std::function<bool(std::string_view)>& sink);

// Decodes strict Base64 laid out in lines of one width, as envelopes carry
// it: lines lines, each of width letters ("A".."Z", "a".."z", "0".."9", "+"
// and "/"; no "=", no blank) and then line ends that are not looked at, one
// line every stride bytes of text. width must be a multiple of 4. Writes
// width / 4 * 3 bytes a line to dest, and may write up to 32 bytes past
// them. Returns false when a byte of a line is not a letter; dest then
// holds anything.
bool DecodeStrictBase64Lines(const char* text, size_t lines, size_t width,
                             size_t stride, char* dest);

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_BASE64_H_
