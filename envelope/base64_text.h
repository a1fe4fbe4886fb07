// The Base64 text form: the binary envelope written out as Base64 text, in
// one line or many, as signing tools and mail gateways hand it on. Decoding
// it gives bytes that are read again as any envelope is (the binary
// envelope, mostly, and now and then Base64 text once more).
#ifndef QUILLOVAR_ENVELOPE_BASE64_TEXT_H_
#define QUILLOVAR_ENVELOPE_BASE64_TEXT_H_

#include <optional>
#include <string_view>

#include "platform/file_bytes.h"

namespace quillovar {

// True when the first line (up to the first CR, LF or NUL), after an
// optional UTF-8 byte order mark, holds at least one Base64 character and
// otherwise only Base64 characters and blanks (bytes of value 32 or less):
// Base64 text comes with blanks at the ends of its lines, or inside them.
// An S/MIME header line holds ":" and "-", and a DER envelope a byte of 128
// or more second, so neither is taken for Base64 text.
bool IsBase64Text(std::string_view bytes);

// The quick reader, for the text after an optional byte order mark in
// strict lines of one width (see envelope/strict_base64.h); nullopt for any
// other layout.
std::optional<FileBytes> DecodeBase64TextQuickly(std::string_view text);

// Every layout: the text as a line reader gives it, up to its first NUL,
// with lines joined by line breaks, so that every blank is skipped, and
// without its byte order mark. Throws Error EJVCLException "Base64:
// Incorrect string format" when the blank-free length is not a multiple of
// 4 (or nothing is left).
FileBytes DecodeBase64Text(std::string_view text);

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_BASE64_TEXT_H_
