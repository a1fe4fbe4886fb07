// Base64 laid out the way envelopes are written: the quick decoder that the
// Base64 text, PEM and S/MIME forms share. Writers of envelopes (openssl,
// mail programs, signing tools) put the Base64 in lines of one width, so
// those lines are checked and decoded a stretch at a time, while the
// stretch is in the cache. Anything laid out less plainly is left to the
// form's own, more lenient reader.
#ifndef QUILLOVAR_ENVELOPE_STRICT_BASE64_H_
#define QUILLOVAR_ENVELOPE_STRICT_BASE64_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/file_bytes.h"

namespace quillovar {

// Decodes text made of lines of 1 to max_width Base64 letters, each ending
// with LF or CR LF but the last, which may end with one or two "=", and
// then only line ends. The bytes come in storage of their own. Returns
// nullopt for anything else: a blank or any other byte among the letters,
// an empty line, a CR without its LF, "=" before the end, a line too long,
// or a number of letters that is not a multiple of 4.
std::optional<FileBytes> DecodeStrictBase64(std::string_view text,
                                            size_t max_width);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_STRICT_BASE64_H_
