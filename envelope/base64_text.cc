/*
 * Recognises and decodes the Base64 text form of an envelope. IsBase64Text decides the form from
 * the first line alone. DecodeBase64TextQuickly hands the text to the strict decoder with no width
 * limit. DecodeBase64Text cuts the text at its first NUL and decodes it leniently, skipping
 * blanks, and throws when that fails. All three strip a leading UTF-8 byte order mark first, so a
 * mark never reaches a decoder.
 */
#include "envelope/base64_text.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "envelope/strict_base64.h"
#include "text/base64.h"
#include "text/error.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) {
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  return bytes;
}

bool IsBase64Character(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

}  // namespace

bool IsBase64Text(std::string_view bytes) {
  bool any = false;
  for (const char c : WithoutByteOrderMark(bytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r' || byte == '\n' || byte == '\0') {
      break;
    }
    if (IsBase64Character(byte)) {
      any = true;
    } else if (byte > 32) {
      return false;
    }
  }
  return any;
}

std::optional<FileBytes> DecodeBase64TextQuickly(std::string_view text) {
  // No width limit: the lenient decoder gives the same bytes for any width.
  return DecodeStrictBase64(WithoutByteOrderMark(text), SIZE_MAX);
}

FileBytes DecodeBase64Text(std::string_view text) {
  text = WithoutByteOrderMark(text);
  // A NUL ends the text, as it ends a line read from a text file.
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text = text.substr(0, static_cast<const char*>(nul) - text.data());
  }
  std::unique_ptr<char[]> storage;
  const std::optional<size_t> size =
      DecodeBase64(text, &storage, Blanks::kSkip);
  if (!size) {
    throw Error("EJVCLException", "Base64: Incorrect string format");
  }
  return FileBytes(std::move(storage), *size);
}

}  // namespace quillovar
