#include "envelope/unwrap.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// The content of one layer: pieces of the bytes that owner holds, one after
// another (one piece, for all but chunked BER). Owner's storage never moves,
// so the pieces stay valid wherever the layer goes.
struct Layer {
  FileBytes owner;
  std::vector<std::string_view> pieces;
};

Layer WholeLayer(FileBytes bytes) {
  const std::string_view whole = bytes.view();
  return {std::move(bytes), {whole}};
}

// The content one layer carries. Text decoded from Base64 or PEM replaces
// the input at once, and the content is left where it lies in the envelope,
// so that a large invoice is held at most twice.
Layer UnwrapLayer(FileBytes bytes) {
  if (StartsAsXml(bytes.view())) {
    return WholeLayer(std::move(bytes));
  }
  FileBytes envelope = PrepareEnvelope(std::move(bytes));
  if (StartsAsXml(envelope.view())) {
    return WholeLayer(std::move(envelope));  // plain XML as Base64 text
  }
  // The common envelope: its content found without libcrypto decoding the
  // certificates, which would make it load its whole provider machinery,
  // ten times the work of everything else a small invoice needs. The walk
  // takes exactly the envelopes whose content libcrypto's reader hands out;
  // every other one goes to the reader, for its content or its error.
  if (std::optional<SignedContent> found = FindSignedContent(envelope.view());
      found.has_value() && found->signed_by_someone) {
    return {std::move(envelope), std::move(found->pieces)};
  }
  return WholeLayer(ReadSignedContent(envelope.view()));
}

// The layer's content in one buffer: a single piece stays where it lies.
FileBytes Joined(Layer layer) {
  if (layer.pieces.size() == 1) {
    layer.owner.Narrow(layer.pieces.front());
    return std::move(layer.owner);
  }
  return JoinPieces(layer.pieces);
}

// A content in many pieces (chunked BER) that is plain XML is written from
// its pieces and never joined in memory. The first piece tells, where it is
// long enough to hold a byte order mark and the "<" after it.
bool IsXmlInPieces(const Layer& layer) {
  return layer.pieces.size() > 1 && layer.pieces.front().size() >= 4 &&
         StartsAsXml(layer.pieces.front());
}

// A content that begins like an envelope but does not unwrap (a line of text
// that happens to be all letters) is content all the same: the failed
// attempt is dropped, deliberately, and the caller keeps what it has.
std::optional<FileBytes> TryUnwrapLayer(std::string_view content) {
  try {
    return Joined(UnwrapLayer(FileBytes(content)));
  } catch (const Error&) {
    return std::nullopt;
  }
}

[[noreturn]] void ThrowXmlFileFailure(const AtomicFile& file,
                                      const std::string& xml_name) {
  if (file.stage() == AtomicFile::Stage::kCreate) {
    throw Error("EOpenSSL", "Error creating output file.");
  }
  ThrowFileFailure(file, xml_name);
}

void WriteXmlFile(const std::string& xml_name, std::string_view content) {
  AtomicFile file;
  if (!(file.Open(xml_name) && file.Write(content) && file.Commit())) {
    ThrowXmlFileFailure(file, xml_name);
  }
}

// Writes a content in pieces and returns it whole, as the file now holds it.
FileBytes WriteXmlFileFromPieces(const std::string& xml_name,
                                 std::span<const std::string_view> pieces) {
  AtomicFile file;
  if (!(file.Open(xml_name) && file.Write(pieces))) {
    ThrowXmlFileFailure(file, xml_name);
  }
  FileBytes content;
  if (file.MapWritten(&content) != 0) {
    content = JoinPieces(pieces);  // no mapping (or no bytes)
  }
  if (!file.Commit()) {
    ThrowXmlFileFailure(file, xml_name);
  }
  return content;
}

FileBytes UnwrapInnerLayers(FileBytes content) {
  for (int layer = 1; LooksLikeEnvelope(content.view()); ++layer) {
    std::optional<FileBytes> inner = TryUnwrapLayer(content.view());
    if (!inner.has_value()) {
      break;
    }
    // Writing the content still signed would replace an earlier XML file
    // with something no invoice step can read.
    if (layer == kMaxLayers) {
      throw Error("EOpenSSL", "Too many nested PKCS7 envelopes (more than " +
                                  std::to_string(kMaxLayers) + ").");
    }
    content = std::move(*inner);
  }
  return content;
}

// Prepares libcrypto for reading envelopes.
void InitCryptoLibrary() {
  // No configuration file: what it could switch on (providers, engines) has
  // no part in reading an envelope, and a stranger's machine may hold one
  // that fails to load. Error texts, ciphers and digests are not loaded up
  // front: libcrypto loads each the first time it is needed, and loading
  // them all would cost more than unwrapping a typical invoice. Once per
  // process; a failure leaves the next call to try again.
  static const bool initialised = [] {
    constexpr uint64_t kOptions = OPENSSL_INIT_NO_LOAD_CONFIG;
    if (OPENSSL_init_crypto(kOptions, nullptr) != 1) {
      throw Error("Exception", "OpenSSL could not be initialised");
    }
    return true;
  }();
  (void)initialised;
}

}  // namespace

FileBytes UnwrapEnvelopeBytes(FileBytes envelope) {
  InitCryptoLibrary();
  return UnwrapInnerLayers(Joined(UnwrapLayer(std::move(envelope))));
}

FileBytes UnwrapEnvelope(const std::string& envelope_name,
                         const std::string& xml_name) {
  FileBytes envelope;
  if (const int error = FileBytes::Read(envelope_name, &envelope); error != 0) {
    throw FileError("EFOpenError", "Cannot open file", envelope_name, error);
  }
  InitCryptoLibrary();
  Layer outer = UnwrapLayer(std::move(envelope));
  if (IsXmlInPieces(outer)) {
    return WriteXmlFileFromPieces(xml_name, outer.pieces);  // no inner layers
  }
  FileBytes content = UnwrapInnerLayers(Joined(std::move(outer)));
  WriteXmlFile(xml_name, content.view());
  return content;
}

}  // namespace quillovar
