#include "envelope/prepare.h"

#include <cstring>

#include "text/base64.h"
#include "text/error.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Base64 text that decodes to Base64 text again is seen in the wild once;
// more rounds than this are no envelope anybody made.
constexpr int kMaxBase64Rounds = 3;

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  return bytes;
}

bool IsBase64Character(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string DecodeBase64Text(std::string_view text) {
  text = WithoutByteOrderMark(text);
  // A NUL ends the text, as it ends a line read from a text file.
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text = text.substr(0, static_cast<const char*>(nul) - text.data());
  }
  return DecodeBase64OfStripped(text);
}

}  // namespace

bool StartsAsXml(std::string_view bytes) {
  return WithoutByteOrderMark(bytes).starts_with('<');
}

bool IsBase64Text(std::string_view bytes) {
  bytes = WithoutByteOrderMark(bytes);
  size_t length = 0;
  while (length < bytes.size() && bytes[length] != '\r' &&
         bytes[length] != '\n') {
    if (!IsBase64Character(static_cast<unsigned char>(bytes[length]))) {
      return false;
    }
    ++length;
  }
  return length > 0;
}

bool LooksLikeEnvelope(std::string_view bytes) {
  const std::string_view text = WithoutByteOrderMark(bytes);
  return text.starts_with('\x30') || text.starts_with("-----BEGIN") ||
         StartsWithIgnoringCase(text, "MIME-Version:") ||
         StartsWithIgnoringCase(text, "Content-Type:") || IsBase64Text(text);
}

std::string PrepareEnvelope(std::string bytes) {
  if (bytes.empty() || bytes[0] == '\0') {
    throw Error("EStringListError", "List index out of bounds (0)");
  }
  if (!IsBase64Text(bytes)) {
    if (bytes.starts_with(kByteOrderMark)) {
      bytes.erase(0, kByteOrderMark.size());
    }
    return bytes;
  }
  std::string envelope = DecodeBase64Text(bytes);
  std::string().swap(bytes);  // the text is no longer needed; free it now
  for (int round = 1; round < kMaxBase64Rounds && IsBase64Text(envelope);
       ++round) {
    envelope = DecodeBase64Text(envelope);
  }
  return envelope;
}

}  // namespace quillovar
