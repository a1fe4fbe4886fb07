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

// The content of one layer: bytes.view(), or, when pieces is not empty, the
// pieces of it (offset and size) one after another.
struct Layer {
  FileBytes bytes;
  std::vector<std::pair<size_t, size_t>> pieces;
};

std::vector<std::string_view> PieceViews(const Layer& layer) {
  std::vector<std::string_view> views;
  views.reserve(layer.pieces.size());
  for (const auto& [offset, size] : layer.pieces) {
    views.push_back(layer.bytes.view().substr(offset, size));
  }
  return views;
}

// The content one layer carries. Text decoded from Base64 or PEM replaces
// the input at once, and a content that lies in one piece of the envelope is
// kept where it is, so that a large invoice is held at most twice. A content
// in many pieces (chunked BER) that is plain XML stays in its pieces: the
// XML file is written from them, and never joined in memory.
Layer UnwrapLayerInPieces(FileBytes bytes) {
  if (StartsAsXml(bytes.view())) {
    return {std::move(bytes), {}};
  }
  std::string decoded;
  const std::string_view envelope = PrepareEnvelope(bytes.view(), &decoded);
  if (!decoded.empty()) {
    bytes = FileBytes();  // only the decoded text is looked at from here on
    if (StartsAsXml(decoded)) {
      return {FileBytes(std::move(decoded)), {}};  // plain XML as Base64 text
    }
  }
  // The common envelope: its content found without libcrypto decoding the
  // certificates, which would make it load its whole provider machinery,
  // ten times the work of everything else a small invoice needs. The walk
  // takes exactly the envelopes whose content libcrypto's reader hands out;
  // every other one goes to the reader, for its content or its error.
  if (std::optional<std::vector<std::string_view>> pieces =
          FindSignedContentPieces(envelope, /*require_signers=*/true)) {
    // Offsets survive the move of decoded into a FileBytes; views might not.
    const char* const start = decoded.empty() ? bytes.view().data() : decoded.data();
    std::vector<std::pair<size_t, size_t>> offsets;
    offsets.reserve(pieces->size());
    for (const std::string_view piece : *pieces) {
      offsets.emplace_back(static_cast<size_t>(piece.data() - start), piece.size());
    }
    // Where the first piece is long enough to hold a byte order mark and
    // the "<" after it, it tells that the content is XML, and so no
    // envelope to unwrap once more.
    const bool xml_in_pieces = !pieces->empty() && pieces->front().size() >= 4 &&
                               StartsAsXml(pieces->front());
    FileBytes holder = decoded.empty() ? std::move(bytes) : FileBytes(std::move(decoded));
    if (offsets.size() == 1) {
      holder.Narrow(holder.view().substr(offsets[0].first, offsets[0].second));
      return {std::move(holder), {}};
    }
    if (xml_in_pieces) {
      return {std::move(holder), std::move(offsets)};
    }
    Layer joined{std::move(holder), std::move(offsets)};
    return {FileBytes(JoinPieces(PieceViews(joined))), {}};
  }
  TPKCS7 reader;
  reader.ReadEnvelope(envelope);
  std::string content;
  reader.ExtractContent(&content);
  return {FileBytes(std::move(content)), {}};
}

FileBytes UnwrapLayer(FileBytes bytes) {
  Layer layer = UnwrapLayerInPieces(std::move(bytes));
  if (layer.pieces.empty()) {
    return std::move(layer.bytes);
  }
  return FileBytes(JoinPieces(PieceViews(layer)));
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
FileBytes WriteXmlFileFromPieces(const std::string& xml_name, const Layer& layer) {
  const std::vector<std::string_view> pieces = PieceViews(layer);
  AtomicFile file;
  if (!(file.Open(xml_name) && file.Write(pieces))) {
    ThrowXmlFileFailure(file, xml_name);
  }
  FileBytes content;
  if (file.MapWritten(&content) != 0) {
    content = FileBytes(JoinPieces(pieces));  // no mapping (or no bytes)
  }
  if (!file.Commit()) {
    ThrowXmlFileFailure(file, xml_name);
  }
  return content;
}

FileBytes UnwrapInnerLayers(FileBytes content) {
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
  return UnwrapInnerLayers(UnwrapLayer(std::move(envelope)));
}

FileBytes UnwrapEnvelope(const std::string& envelope_name,
                         const std::string& xml_name) {
  FileBytes envelope;
  if (const int error = FileBytes::Read(envelope_name, &envelope); error != 0) {
    throw Error("EFOpenError", "Cannot open file \"" +
                                   AbsolutePath(envelope_name) + "\". " +
                                   ErrnoMessage(error));
  }
  Layer outer = UnwrapLayerInPieces(std::move(envelope));
  if (!outer.pieces.empty()) {
    return WriteXmlFileFromPieces(xml_name, outer);  // XML: no inner layers
  }
  FileBytes content = UnwrapInnerLayers(std::move(outer.bytes));
  WriteXmlFile(xml_name, content.view());
  return content;
}

}  // namespace quillovar
