#include "envelope/smime.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "envelope/mime_headers.h"
#include "envelope/multipart.h"
#include "envelope/openssl_ptr.h"
#include "envelope/strict_base64.h"
#include "text/large_buffer.h"

namespace quillovar {
namespace {

// openssl writes Base64 in lines of 64 letters, mail programs in 76; the
// quick reader is sure of libcrypto's decoding up to there.
constexpr size_t kMaxBase64Line = 76;

// Where a message's signed data stands, found as libcrypto finds it.
struct MessageParts {
  std::string_view body;  // the message after its headers
  // multipart/signed: its first part, and its second (the signature) as
  // libcrypto hands it out, whose Base64 starts at signature_body.
  std::optional<MimePart> content;
  std::string signature;
  size_t signature_body = 0;

  std::string_view Base64() const {
    return content.has_value()
               ? std::string_view(signature).substr(signature_body)
               : body;
  }
};

// The value of the one Content-Type header; nullopt when there is none or
// more than one.
std::optional<std::string> ContentType(const std::vector<MimeHeader>& headers,
                                       const MimeHeader** header) {
  *header = FindOnly(headers, "content-type");
  if (*header == nullptr) {
    return std::nullopt;
  }
  return (*header)->value;
}

// The second part of a multipart/signed body: its own headers, then the
// signature in Base64.
bool ReadSignaturePart(std::string_view body, const MimePart& part,
                       MessageParts* parts) {
  parts->signature = PartText(body, part);
  std::vector<MimeHeader> headers;
  const MimeHeader* header = nullptr;
  if (!ParseMimeHeaders(parts->signature, &parts->signature_body, &headers)) {
    return false;
  }
  const std::optional<std::string> type = ContentType(headers, &header);
  return type == "application/x-pkcs7-signature" ||
         type == "application/pkcs7-signature";
}

bool ReadMultipart(const MimeHeader& header, MessageParts* parts) {
  const MimeParam* boundary = FindOnly(header.params, "boundary");
  std::vector<MimePart> split;
  if (boundary == nullptr || !boundary->value.has_value() ||
      !SplitMultipart(parts->body, *boundary->value, &split) ||
      split.size() != 2) {
    return false;
  }
  parts->content = split[0];
  return ReadSignaturePart(parts->body, split[1], parts);
}

// nullopt where libcrypto fails, and where it could pick one of several
// headers or parameters of one name.
std::optional<MessageParts> ReadMessageParts(std::string_view message) {
  std::vector<MimeHeader> headers;
  size_t pos = 0;
  const MimeHeader* header = nullptr;
  if (!ParseMimeHeaders(message, &pos, &headers)) {
    return std::nullopt;
  }
  const std::optional<std::string> type = ContentType(headers, &header);
  MessageParts parts;
  parts.body = message.substr(pos);
  if (type == "multipart/signed") {
    if (!ReadMultipart(*header, &parts)) {
      return std::nullopt;
    }
    return parts;
  }
  if (type != "application/x-pkcs7-mime" && type != "application/pkcs7-mime") {
    return std::nullopt;
  }
  return parts;
}

// Writes into storage sized beforehand.
class Writer {
 public:
  explicit Writer(char* at) : at_(at) {}
  void append(std::string_view bytes) {
    std::memcpy(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
  }

 private:
  char* at_;
};

// The message with its signed data decoded by decode, which returns
// std::optional<FileBytes>.
template <typename Decode>
std::optional<SmimeMessage> Read(const MessageParts& parts, Decode decode) {
  std::optional<FileBytes> der = decode(parts.Base64());
  if (!der.has_value()) {
    return std::nullopt;
  }
  SmimeMessage read{parts.content.has_value(), std::move(*der), std::nullopt,
                    std::nullopt};
  if (!parts.content.has_value()) {
    return read;
  }
  const MimePart& part = *parts.content;
  if (part.verbatim) {
    read.content = parts.body.substr(part.begin, part.size);
    return read;
  }
  std::unique_ptr<char[]> storage = AllocateLarge(part.size);
  Writer writer(storage.get());
  AppendPart(parts.body, part, &writer);
  read.content_storage.emplace(std::move(storage), part.size);
  read.content = read.content_storage->view();
  return read;
}

// Everything stream can still give, in storage of its own; a read error
// ends it as the end of the stream does, as it ends libcrypto's reading.
FileBytes ReadWhatComes(BIO* stream) {
  std::string bytes;
  char buffer[16384];
  int n = 0;
  while ((n = BIO_read(stream, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ERR_clear_error();
  return FileBytes(bytes);
}

// Base64 decoded by libcrypto's Base64 stream, the one its S/MIME reader
// reads the signed data through.
std::optional<FileBytes> DecodeWithLibcrypto(std::string_view base64) {
  if (base64.size() >= INT_MAX) {
    return std::nullopt;
  }
  OpenSslPtr<BIO> chain = MemoryStream(base64);
  BIO* decoder = BIO_new(BIO_f_base64());
  if (decoder == nullptr) {
    throw Error("EOpenSSL", "Unable to create a file handle.");
  }
  // The decoder takes the memory stream into its chain.
  chain.reset(BIO_push(decoder, chain.release()));
  return ReadWhatComes(chain.get());
}

// libcrypto's whole S/MIME reader, asked for any ASN.1 value rather than
// for a PKCS#7 structure, so that it hands the signed data over undecoded
// and the signed-data reader answers as for every other layout.
std::optional<SmimeMessage> ReadWithLibcrypto(std::string_view message) {
  if (message.size() >= INT_MAX) {
    return std::nullopt;
  }
  const OpenSslPtr<BIO> in = MemoryStream(message);
  BIO* content = nullptr;
  const OpenSslPtr<ASN1_TYPE> value(reinterpret_cast<ASN1_TYPE*>(
      SMIME_read_ASN1(in.get(), &content, ASN1_ITEM_rptr(ASN1_ANY))));
  const OpenSslPtr<BIO> owned_content(content);
  if (value == nullptr || value->type != V_ASN1_SEQUENCE) {
    ERR_clear_error();
    return std::nullopt;
  }
  // A SEQUENCE comes whole, header and all.
  const ASN1_STRING* der = value->value.sequence;
  SmimeMessage read{
      content != nullptr,
      FileBytes(std::string_view(
          reinterpret_cast<const char*>(ASN1_STRING_get0_data(der)),
          static_cast<size_t>(ASN1_STRING_length(der)))),
      std::nullopt, std::nullopt};
  if (content != nullptr) {
    read.content_storage = ReadWhatComes(content);
    read.content = read.content_storage->view();
  }
  return read;
}

}  // namespace

std::optional<SmimeMessage> ReadPlainSmime(std::string_view message) {
  const std::optional<MessageParts> parts = ReadMessageParts(message);
  if (!parts.has_value()) {
    return std::nullopt;
  }
  return Read(*parts, [](std::string_view base64) -> std::optional<FileBytes> {
    // libcrypto's Base64 stream decodes nothing before a line has ended with
    // a LF: a body of one line without one is no envelope to it.
    if (base64.find('\n') == std::string_view::npos) {
      return std::nullopt;
    }
    return DecodeStrictBase64(base64, kMaxBase64Line);
  });
}

std::optional<SmimeMessage> ReadSmimeAnyShape(std::string_view message) {
  const std::optional<MessageParts> parts = ReadMessageParts(message);
  if (!parts.has_value()) {
    return ReadWithLibcrypto(message);
  }
  return Read(*parts, DecodeWithLibcrypto);
}

}  // namespace quillovar
