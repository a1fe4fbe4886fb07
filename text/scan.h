// Fast scans over the long Base64 texts that invoices and envelopes carry,
// many bytes at a time where the machine allows.
#ifndef QUILLOVAR_TEXT_SCAN_H_
#define QUILLOVAR_TEXT_SCAN_H_

#include <cstddef>
#include <string_view>

namespace quillovar {

struct PlainRun {
  size_t length = 0;
  bool has_cr = false;  // a CR among those bytes
};

// The leading run of "plain" bytes of text: letters, digits, "+", "/", "=",
// space, tab, CR and LF, the bytes Base64 text is made of.
PlainRun ScanPlainRun(std::string_view text);

// The length of the leading run of Base64 letters ("A".."Z", "a".."z",
// "0".."9", "+", "/"), CR and LF: no padding and no other blanks.
size_t StrictBase64RunLength(std::string_view text);

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_SCAN_H_
