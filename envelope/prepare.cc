#include "envelope/prepare.h"

#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "envelope/smime.h"
#include "text/base64.h"
#include "text/error.h"
#include "text/scan.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

// Base64 text that decodes to Base64 text again is seen in the wild once;
// more rounds than this are no envelope anybody made.
constexpr int kMaxBase64Rounds = 3;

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

// True when the first line (up to the first CR, LF or NUL), after an
// optional UTF-8 byte order mark, holds at least one Base64 character and
// otherwise only Base64 characters and blanks (bytes of value 32 or less):
// Base64 text comes with blanks at the ends of its lines, or inside them. An
// S/MIME header line holds ":" and "-", and a DER envelope a byte of 128 or
// more second, so neither is taken for Base64 text.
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

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Base64 text is decoded as the text a line reader gives: lines joined with
// line breaks, so that every blank is skipped.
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

// The DER inside a PEM envelope written the plain way: a BEGIN line with an
// envelope's label, lines of Base64 and nothing else, and the matching END
// line. libcrypto's PEM reader gives the same bytes for such a text, but
// reads it line by line at a small fraction of the speed; anything less
// plain (headers, other labels, stray characters) is left to it (nullopt).
std::optional<FileBytes> DecodePlainPem(std::string_view text) {
  text = WithoutByteOrderMark(text);
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kDashes = "-----";
  const size_t line_end = text.find('\n');
  if (!text.starts_with(kBegin) || line_end == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view first = text.substr(0, line_end);
  if (first.ends_with('\r')) first.remove_suffix(1);
  if (!first.ends_with(kDashes) ||
      first.size() < kBegin.size() + kDashes.size()) {
    return std::nullopt;
  }
  const std::string_view label = first.substr(
      kBegin.size(), first.size() - kBegin.size() - kDashes.size());
  if (label != "PKCS7" && label != "PKCS #7 SIGNED DATA" && label != "CMS") {
    return std::nullopt;
  }
  const std::string end_line = "\n-----END " + std::string(label) + "-----";
  // Looked for from the back: the END line is near the end, and a second
  // block after it would only put dashes into the body, which then fails.
  const size_t end = text.rfind(end_line);
  if (end == std::string_view::npos || end < line_end) {
    return std::nullopt;
  }
  const std::string_view body = text.substr(line_end + 1, end - line_end);
  // Strict Base64: letters and line breaks, at most two "=" at the very
  // end, then only line breaks. No blanks, which readers differ on.
  std::string_view letters = body;
  while (letters.ends_with('\n') || letters.ends_with('\r')) {
    letters.remove_suffix(1);
  }
  for (int padding = 0; padding < 2 && letters.ends_with('='); ++padding) {
    letters.remove_suffix(1);
  }
  if (StrictBase64RunLength(letters) != letters.size()) {
    return std::nullopt;
  }
  std::unique_ptr<char[]> storage;
  const std::optional<size_t> size = DecodeBase64(body, &storage);
  if (!size) {
    return std::nullopt;
  }
  return FileBytes(std::move(storage), *size);
}

}  // namespace

bool StartsAsXml(std::string_view bytes) {
  return WithoutByteOrderMark(bytes).starts_with('<');
}

bool LooksLikeEnvelope(std::string_view bytes) {
  const std::string_view text = WithoutByteOrderMark(bytes);
  return text.starts_with('\x30') || text.starts_with("-----BEGIN") ||
         StartsWithIgnoringCase(text, "MIME-Version:") ||
         StartsWithIgnoringCase(text, "Content-Type:") || IsBase64Text(text);
}

FileBytes PrepareEnvelope(FileBytes bytes) {
  if (bytes.view().empty() || bytes.view()[0] == '\0') {
    throw Error("EStringListError", "List index out of bounds (0)");
  }
  if (!IsBase64Text(bytes.view())) {
    if (std::optional<FileBytes> der = DecodePlainPem(bytes.view())) {
      return std::move(*der);
    }
    if (std::optional<FileBytes> envelope =
            DecodePlainSmime(WithoutByteOrderMark(bytes.view()))) {
      return std::move(*envelope);
    }
    bytes.Narrow(WithoutByteOrderMark(bytes.view()));
    return bytes;
  }
  FileBytes decoded = DecodeBase64Text(bytes.view());
  bytes = FileBytes();  // only the decoded text is looked at from here on
  for (int round = 1; round < kMaxBase64Rounds && IsBase64Text(decoded.view());
       ++round) {
    decoded = DecodeBase64Text(decoded.view());
  }
  return decoded;
}

}  // namespace quillovar
