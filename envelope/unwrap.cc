#include "envelope/unwrap.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "envelope/ber_walk.h"
#include "envelope/prepare.h"
#include "envelope/signed_data.h"
#include "platform/files.h"
#include "text/error.h"

namespace quillovar {
namespace {

// Invoices signed twice, or signed and then Base64-encoded once more, exist;
// deeper nesting does not, and each layer costs a copy of the content.
constexpr int kMaxLayers = 4;

// The content one layer carries. Text decoded from Base64 or PEM replaces
// the input at once, and a content that lies in one piece of the envelope is
// kept where it is, so that a large invoice is held at most twice.
FileBytes UnwrapLayer(FileBytes bytes) {
  if (StartsAsXml(bytes.view())) {
    return bytes;
  }
  std::string decoded;
  const std::string_view envelope = PrepareEnvelope(bytes.view(), &decoded);
  if (!decoded.empty()) {
    bytes = FileBytes();  // only the decoded text is looked at from here on
    if (StartsAsXml(decoded)) {
      return FileBytes(std::move(decoded));  // plain XML as Base64 text
    }
  }
  // The common envelope: its content found without libcrypto decoding the
  // certificates, which would make it load its whole provider machinery,
  // ten times the work of everything else a small invoice needs. The walk
  // takes exactly the envelopes whose content libcrypto's reader hands out;
  // every other one goes to the reader, for its content or its error.
  if (std::optional<std::vector<std::string_view>> pieces =
          FindSignedContentPieces(envelope, /*require_signers=*/true)) {
    if (pieces->size() != 1) {
      return FileBytes(JoinPieces(*pieces));
    }
    if (decoded.empty()) {
      bytes.Narrow(pieces->front());
      return bytes;
    }
    const size_t offset =
        static_cast<size_t>(pieces->front().data() - decoded.data());
    const size_t size = pieces->front().size();
    FileBytes content(std::move(decoded));
    content.Narrow(content.view().substr(offset, size));
    return content;
  }
  TPKCS7 reader;
  reader.ReadEnvelope(envelope);
  std::string content;
  reader.ExtractContent(&content);
  return FileBytes(std::move(content));
}

// A content that begins like an envelope but does not unwrap (a line of text
// that happens to be all letters) is content all the same: the failed
// attempt is dropped, deliberately, and the caller keeps what it has.
std::optional<FileBytes> TryUnwrapLayer(std::string_view content) {
  try {
    return UnwrapLayer(FileBytes(std::string(content)));
  } catch (const Error&) {
    return std::nullopt;
  }
}

void WriteXmlFile(const std::string& xml_name, std::string_view content) {
  AtomicFile file;
  if (file.Open(xml_name) && file.Write(content) && file.Commit()) {
    return;
  }
  if (file.stage() == AtomicFile::Stage::kCreate) {
    throw Error("EOpenSSL", "Error creating output file.");
  }
  ThrowFileFailure(file, xml_name);
}

}  // namespace

void InitCryptoLibrary() {
  // No configuration file: what it could switch on (providers, engines) has
  // no part in reading an envelope, and a stranger's machine may hold one
  // that fails to load. Error texts, ciphers and digests are not loaded up
  // front: libcrypto loads each the first time it is needed, and loading
  // them all would cost more than unwrapping a typical invoice.
  constexpr uint64_t kOptions = OPENSSL_INIT_NO_LOAD_CONFIG;
  if (OPENSSL_init_crypto(kOptions, nullptr) != 1) {
    throw Error("Exception", "OpenSSL could not be initialised");
  }
}

FileBytes UnwrapEnvelopeBytes(FileBytes envelope) {
  FileBytes content = UnwrapLayer(std::move(envelope));
  for (int layer = 1; layer < kMaxLayers && LooksLikeEnvelope(content.view());
       ++layer) {
    std::optional<FileBytes> inner = TryUnwrapLayer(content.view());
    if (!inner.has_value()) {
      break;
    }
    content = std::move(*inner);
  }
  return content;
}

FileBytes UnwrapEnvelope(const std::string& envelope_name,
                         const std::string& xml_name) {
  FileBytes envelope;
  if (const int error = FileBytes::Read(envelope_name, &envelope); error != 0) {
    throw Error("EFOpenError", "Cannot open file \"" +
                                   AbsolutePath(envelope_name) + "\". " +
                                   ErrnoMessage(error));
  }
  FileBytes content = UnwrapEnvelopeBytes(std::move(envelope));
  WriteXmlFile(xml_name, content.view());
  return content;
}

}  // namespace quillovar
