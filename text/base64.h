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
#include <optional>
#include <string>
#include <string_view>

namespace quillovar {

// Decodes text. Throws Error EJVCLException "Base64: Incorrect string format"
// when the text is empty or its length is not a multiple of 4.
std::string DecodeBase64(std::string_view text);

// Same result as DecodeBase64(StripBlanks(text)), without the copy that
// StripBlanks would make: attachments run to tens of megabytes.
std::string DecodeBase64OfStripped(std::string_view text);

// DecodeBase64OfStripped(text), or nullopt where that throws.
std::optional<std::string> TryDecodeBase64OfStripped(std::string_view text);

// What DecodeBase64OfStripped would make of a text, found without decoding.
struct Base64Shape {
  size_t decoded = 0;  // the size of the result
};

// The shape of text, or nullopt when DecodeBase64OfStripped(text) throws.
std::optional<Base64Shape> MeasureBase64OfStripped(std::string_view text);

// Decodes as DecodeBase64OfStripped(text) would, handing the result to sink
// in consecutive pieces of at most about a megabyte, so that a large
// attachment is never held whole; stops early when sink returns false.
// Returns false when DecodeBase64OfStripped(text) would throw: by then sink
// may have had part of a result, which the caller throws away.
bool DecodeBase64OfStrippedInPieces(
    std::string_view text, const std::function<bool(std::string_view)>& sink);

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_BASE64_H_
