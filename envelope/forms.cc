#include "envelope/forms.h"

#include <utility>

#include "envelope/base64_text.h"
#include "envelope/pem.h"
#include "envelope/signed_data.h"
#include "envelope/smime.h"
#include "text/error.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

// A reader of one form: what it read, or nullopt when the bytes are not of
// the shape it takes. It names the form only where it tells a finer word
// than the row's name. Throws Error for bytes of its form it must refuse.
using FormReader = std::optional<FormRead> (*)(std::string_view bytes,
                                               const UnwrapOptions& options);

struct EnvelopeForm {
  std::string_view name;  // the word for the layer list
  FormRole role;
  // True when the first bytes (after an optional UTF-8 byte order mark,
  // which no form begins with) say this form.
  bool (*recognise)(std::string_view bytes);
  // Takes the plain shapes, quickly, and gives what the fallback gives.
  FormReader quick;
  // Takes every shape the quick reader leaves; nullptr when it takes them
  // all.
  FormReader fallback;
  // True when the fallback looks for its form anywhere in the bytes, as
  // libcrypto's readers do: it is also tried on bytes that no form's first
  // bytes say, or that the form they say cannot read.
  bool searches;
};

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) {
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  return bytes;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// ---- How each form is recognised.

bool IsXml(std::string_view bytes) {
  return WithoutByteOrderMark(bytes).starts_with('<');
}

bool IsDer(std::string_view bytes) {
  return WithoutByteOrderMark(bytes).starts_with('\x30');  // a SEQUENCE
}

bool IsPem(std::string_view bytes) {
  return WithoutByteOrderMark(bytes).starts_with("-----BEGIN");
}

bool IsSmime(std::string_view bytes) {
  const std::string_view text = WithoutByteOrderMark(bytes);
  return StartsWithIgnoringCase(text, "MIME-Version:") ||
         StartsWithIgnoringCase(text, "Content-Type:");
}

// ---- How each form is read.

std::optional<FormRead> ReadXml(std::string_view bytes, const UnwrapOptions&) {
  return FormRead{{}, {}, std::nullopt, {bytes}};
}

FormRead Decoded(FileBytes decoded) {
  const std::string_view bytes = decoded.view();
  return {{}, {}, std::move(decoded), {bytes}};
}

std::optional<FormRead> ReadBase64Quickly(std::string_view bytes,
                                          const UnwrapOptions&) {
  std::optional<FileBytes> decoded = DecodeBase64TextQuickly(bytes);
  if (!decoded.has_value()) {
    return std::nullopt;
  }
  return Decoded(std::move(*decoded));
}

std::optional<FormRead> ReadBase64(std::string_view bytes,
                                   const UnwrapOptions&) {
  return Decoded(DecodeBase64Text(bytes));
}

// The content of the signed data that a form read (data: its DER, and a
// content beside it), or nullopt when the signed-data reader found none.
// storage is what the content lies in unless the reader copied it out
// (none: the bytes read). Every envelope layer passes here with its signed
// data still in memory and the caller's options: the place to read more of
// a layer than its form.
std::optional<FormRead> ContentOf(std::string_view form, const SignedData&,
                                  std::optional<SignedDataContent> content,
                                  std::optional<FileBytes> storage,
                                  const UnwrapOptions&) {
  if (!content.has_value()) {
    return std::nullopt;
  }
  return FormRead{{std::string(form)},
                  {},
                  content->storage.has_value() ? std::move(content->storage)
                                               : std::move(storage),
                  std::move(content->pieces)};
}

template <typename Reader>
std::optional<FormRead> DerContent(std::string_view bytes, Reader read,
                                   const UnwrapOptions& options) {
  const SignedData data{WithoutByteOrderMark(bytes), std::nullopt};
  std::optional<SignedDataContent> content = read(data);
  const std::string_view form = content && content->ber ? "ber" : "";
  return ContentOf(form, data, std::move(content), std::nullopt, options);
}

std::optional<FormRead> WalkDer(std::string_view bytes,
                                const UnwrapOptions& options) {
  return DerContent(bytes, WalkSignedData, options);
}

std::optional<FormRead> ReadDer(std::string_view bytes,
                                const UnwrapOptions& options) {
  return DerContent(bytes, ReadSignedDataWithLibcrypto, options);
}

std::optional<FormRead> PemContent(std::optional<FileBytes> der,
                                   const UnwrapOptions& options) {
  if (!der.has_value()) {
    return std::nullopt;
  }
  const SignedData data{der->view(), std::nullopt};
  std::optional<SignedDataContent> content = ReadSignedData(data);
  return ContentOf({}, data, std::move(content), std::move(der), options);
}

std::optional<FormRead> ReadPlainPem(std::string_view bytes,
                                     const UnwrapOptions& options) {
  return PemContent(DecodePlainPem(WithoutByteOrderMark(bytes)), options);
}

std::optional<FormRead> ReadPem(std::string_view bytes,
                                const UnwrapOptions& options) {
  return PemContent(DecodePemWithLibcrypto(WithoutByteOrderMark(bytes)),
                    options);
}

std::optional<FormRead> SmimeContent(std::optional<SmimeMessage> message,
                                     const UnwrapOptions& options) {
  if (!message.has_value()) {
    return std::nullopt;
  }
  const SignedData data{message->der.view(), message->content};
  std::optional<SignedDataContent> content = ReadSignedData(data);
  if (!message->multipart) {
    return ContentOf("smime-opaque", data, std::move(content),
                     std::move(message->der), options);
  }
  // The content beside the signature, where it lies: in the message (no
  // storage), or in storage of its own.
  return ContentOf("smime-multipart", data, std::move(content),
                   std::move(message->content_storage), options);
}

std::optional<FormRead> ReadPlainSmime(std::string_view bytes,
                                       const UnwrapOptions& options) {
  return SmimeContent(quillovar::ReadPlainSmime(WithoutByteOrderMark(bytes)),
                      options);
}

std::optional<FormRead> ReadSmime(std::string_view bytes,
                                  const UnwrapOptions& options) {
  return SmimeContent(ReadSmimeAnyShape(WithoutByteOrderMark(bytes)), options);
}

// The forms, in the order they are tried: bytes are read in the form of the
// first row whose recognise says so, quick reader first. The order:
//
// - Plain XML first: a ".p7m" that holds the invoice unsigned is taken as it
//   is, and "<" begins no envelope.
// - Base64 text before DER: a line of Base64 may begin with "0", the first
//   byte of DER, while the second byte of a DER envelope (a length of 128
//   bytes or more) is never Base64. Its decoded bytes are read again from
//   the top: the binary envelope, plain XML, or Base64 text once more.
// - DER, PEM, S/MIME: libcrypto's own order when it reads a file of any
//   form. A message that begins as S/MIME is read as S/MIME even when a PEM
//   block stands somewhere inside it.
//
// Bytes that no row recognises (text before a PEM block, mail headers
// before the MIME ones), or that the recognised row cannot read, go to the
// rows that search, top to bottom, as they would go to libcrypto's reader.
// The content of an envelope is unwrapped again only when a row other than
// plain XML recognises it: an invoice signed twice, or a signed text that
// merely looks like Base64, which is then kept as it is.
constexpr EnvelopeForm kForms[] = {
    {"xml", FormRole::kPlain, IsXml, ReadXml, nullptr, false},
    {"base64", FormRole::kEncoding, IsBase64Text, ReadBase64Quickly, ReadBase64,
     false},
    {"der", FormRole::kEnvelope, IsDer, WalkDer, ReadDer, true},
    {"pem", FormRole::kEnvelope, IsPem, ReadPlainPem, ReadPem, true},
    {"smime", FormRole::kEnvelope, IsSmime, ReadPlainSmime, ReadSmime, true},
};

std::optional<FormRead> ReadAs(const EnvelopeForm& form, std::string_view bytes,
                               const UnwrapOptions& options) {
  std::optional<FormRead> read = form.quick(bytes, options);
  if (!read.has_value() && form.fallback != nullptr) {
    read = form.fallback(bytes, options);
  }
  if (read.has_value()) {
    read->role = form.role;
    if (read->layer.form.empty()) {
      read->layer.form = form.name;
    }
  }
  return read;
}

const EnvelopeForm* Recognised(std::string_view bytes, bool base64_allowed) {
  for (const EnvelopeForm& form : kForms) {
    if ((base64_allowed || form.role != FormRole::kEncoding) &&
        form.recognise(bytes)) {
      return &form;
    }
  }
  return nullptr;
}

}  // namespace

FormRead ReadForm(std::string_view bytes, bool base64_allowed,
                  const UnwrapOptions& options) {
  const EnvelopeForm* recognised = Recognised(bytes, base64_allowed);
  if (recognised != nullptr) {
    if (std::optional<FormRead> read = ReadAs(*recognised, bytes, options)) {
      return std::move(*read);
    }
  }
  if (recognised == nullptr || recognised->searches) {
    for (const EnvelopeForm& form : kForms) {
      if (!form.searches || &form == recognised) {
        continue;
      }
      if (std::optional<FormRead> read = ReadAs(form, bytes, options)) {
        return std::move(*read);
      }
    }
  }
  throw Error("EOpenSSL", "Unable to read PKCS7 file");
}

bool StartsAsXml(std::string_view bytes) { return IsXml(bytes); }

bool StartsAsEnvelope(std::string_view bytes) {
  const EnvelopeForm* form = Recognised(bytes, true);
  return form != nullptr && form->role != FormRole::kPlain;
}

}  // namespace quillovar
