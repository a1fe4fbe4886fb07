// MIME header lines read exactly as libcrypto's S/MIME reader reads them,
// quirks included, so that the quick S/MIME reader takes a message the way
// libcrypto would: the same headers, parameters and body.
#ifndef QUILLOVAR_ENVELOPE_MIME_HEADERS_H_
#define QUILLOVAR_ENVELOPE_MIME_HEADERS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillovar {

// libcrypto reads MIME text with a line reader that stops after a LF or
// after this many bytes, so a longer line arrives as several lines.
inline constexpr size_t kMimeLineLimit = 1023;

// The next line of text from *pos, as libcrypto's line reader gives it,
// line end included; moves *pos past it.
std::string_view NextMimeLine(std::string_view text, size_t* pos);

// Names and values may be missing altogether (libcrypto's null pointers),
// which is not the same as empty.
struct MimeParam {
  std::optional<std::string> name;  // lower case
  std::optional<std::string> value;
};

struct MimeHeader {
  std::optional<std::string> name;   // lower case
  std::optional<std::string> value;  // lower case
  std::vector<MimeParam> params;
};

// Reads header lines from *pos through the blank line that ends them, and
// moves *pos to the body. False when the text ends first (libcrypto then
// finds no body either).
bool ParseMimeHeaders(std::string_view text, size_t* pos,
                      std::vector<MimeHeader>* headers);

// The one header or parameter of that name among items, or nullptr when
// there is none or more than one: libcrypto sorts them and finds one of
// equal names by a search whose pick among several is not defined.
template <typename T>
const T* FindOnly(const std::vector<T>& items, std::string_view name) {
  const T* found = nullptr;
  for (const T& item : items) {
    if (item.name == name) {
      if (found != nullptr) {
        return nullptr;
      }
      found = &item;
    }
  }
  return found;
}

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_MIME_HEADERS_H_
