#include "envelope/unwrap.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "envelope/ber_walk.h"
#include "envelope/forms.h"
#include "platform/files.h"
#include "text/error.h"

namespace quillovar {
namespace {

// Invoices signed twice, or signed and then Base64-encoded once more, exist;
// deeper nesting does not, and each step costs a copy of the content.
constexpr int kMaxSteps = 4;
// Base64 text that decodes to Base64 text again is seen in the wild once;
// more rounds than this are no envelope anybody made.
constexpr int kMaxBase64Rounds = 3;

// The content of one step: pieces of the bytes that owner holds, one after
// another (one piece, for all but chunked BER). Owner's storage never moves,
// so the pieces stay valid wherever the layer goes.
struct Layer {
  FileBytes owner;
  std::vector<std::string_view> pieces;
};

// One step of unwrapping: Base64 text decoded, a few rounds at most, then
// plain XML or an envelope read, each a layer. Text decoded from Base64
// replaces the input at once, and the content is left where it lies, so
// that a large invoice is held at most twice.
Layer UnwrapStep(FileBytes bytes, const UnwrapOptions& options,
                 std::vector<EnvelopeLayer>* layers) {
  // A line reader finds no line in these, before any form is looked for.
  if (bytes.view().empty() || bytes.view()[0] == '\0') {
    throw Error("EStringListError", "List index out of bounds (0)");
  }
  for (int rounds = 0;; ++rounds) {
    FormRead read = ReadForm(bytes.view(), rounds < kMaxBase64Rounds, options);
    layers->push_back(std::move(read.layer));
    Layer layer{
        read.storage.has_value() ? std::move(*read.storage) : std::move(bytes),
        std::move(read.pieces)};
    if (read.role != FormRole::kEncoding) {
      return layer;
    }
    bytes = std::move(layer.owner);  // decoded: one piece, all of it
  }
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
std::optional<FileBytes> TryUnwrapStep(std::string_view content,
                                       const UnwrapOptions& options,
                                       std::vector<EnvelopeLayer>* layers) {
  try {
    return Joined(UnwrapStep(FileBytes(content), options, layers));
  } catch (const Error&) {
    return std::nullopt;
  }
}

[[noreturn]] void ThrowContentFileFailure(const AtomicFile& file,
                                          const std::string& name) {
  if (file.stage() == AtomicFile::Stage::kCreate) {
    throw Error("EOpenSSL", "Error creating output file.");
  }
  ThrowFileFailure(file, name);
}

void WriteContentFile(const std::string& name, std::string_view content) {
  AtomicFile file;
  if (!(file.Open(name) && file.Write(content) && file.Commit())) {
    ThrowContentFileFailure(file, name);
  }
}

// Skips blanks encoded in units of width bytes, the blank's byte at offset
// low within each unit and zeros elsewhere; returns where the first other
// unit begins.
size_t SkipBlanks(std::string_view bytes, size_t at, size_t width, size_t low) {
  for (; at + width <= bytes.size(); at += width) {
    bool blank = false;
    for (size_t i = 0; i < width; ++i) {
      const char c = bytes[at + i];
      if (i == low) {
        blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      } else if (c != '\0') {
        return at;
      }
    }
    if (!blank) return at;
  }
  return at;
}

// Writes a content in pieces and returns it whole, as the file now holds it.
FileBytes WriteXmlFileFromPieces(const std::string& xml_name,
                                 std::span<const std::string_view> pieces) {
  AtomicFile file;
  if (!(file.Open(xml_name) && file.Write(pieces))) {
    ThrowContentFileFailure(file, xml_name);
  }
  FileBytes content;
  if (file.MapWritten(&content) != 0) {
    content = JoinPieces(pieces);  // no mapping (or no bytes)
  }
  if (!file.Commit()) {
    ThrowContentFileFailure(file, xml_name);
  }
  return content;
}

Unwrapped UnwrapInnerSteps(FileBytes content, const UnwrapOptions& options,
                           std::vector<EnvelopeLayer> layers) {
  for (int step = 1; StartsAsEnvelope(content.view()); ++step) {
    std::vector<EnvelopeLayer> inner_layers;
    std::optional<FileBytes> inner =
        TryUnwrapStep(content.view(), options, &inner_layers);
    if (!inner.has_value()) {
      break;
    }
    // Writing the content still signed would replace an earlier XML file
    // with something no invoice step can read.
    if (step == kMaxSteps) {
      throw Error("EOpenSSL", "Too many nested PKCS7 envelopes (more than " +
                                  std::to_string(kMaxSteps) + ").");
    }
    content = std::move(*inner);
    layers.insert(layers.end(), std::make_move_iterator(inner_layers.begin()),
                  std::make_move_iterator(inner_layers.end()));
  }
  return {std::move(content), std::move(layers), {}};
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

bool IsXmlContent(std::string_view bytes) {
  // The units of a UTF-16 text: the first byte holds an ASCII character in
  // little-endian order, the second in big-endian order.
  struct Encoding {
    std::string_view mark;
    size_t width;
    size_t low;
  };
  static constexpr Encoding kEncodings[] = {
      {"\xEF\xBB\xBF", 1, 0},
      {"\xFF\xFE", 2, 0},
      {"\xFE\xFF", 2, 1},
  };
  Encoding encoding{"", 1, 0};
  for (const Encoding& e : kEncodings) {
    if (bytes.starts_with(e.mark)) {
      encoding = e;
      break;
    }
  }
  const size_t at =
      SkipBlanks(bytes, encoding.mark.size(), encoding.width, encoding.low);
  if (at + encoding.width > bytes.size()) return false;
  for (size_t i = 0; i < encoding.width; ++i) {
    if (bytes[at + i] != (i == encoding.low ? '<' : '\0')) return false;
  }
  return true;
}

Unwrapped UnwrapEnvelopeBytes(FileBytes envelope,
                              const UnwrapOptions& options) {
  InitCryptoLibrary();
  std::vector<EnvelopeLayer> layers;
  Layer outer = UnwrapStep(std::move(envelope), options, &layers);
  return UnwrapInnerSteps(Joined(std::move(outer)), options, std::move(layers));
}

Unwrapped UnwrapEnvelope(const std::string& envelope_name,
                         const ContentNames& names,
                         const UnwrapOptions& options) {
  FileBytes envelope;
  if (const int error = FileBytes::Read(envelope_name, &envelope); error != 0) {
    throw FileError("EFOpenError", "Cannot open file", envelope_name, error);
  }
  InitCryptoLibrary();
  std::vector<EnvelopeLayer> layers;
  Layer outer = UnwrapStep(std::move(envelope), options, &layers);
  if (IsXmlInPieces(outer)) {
    // No inner layers in plain XML.
    return {WriteXmlFileFromPieces(names.xml, outer.pieces), std::move(layers),
            names.xml};
  }
  Unwrapped unwrapped =
      UnwrapInnerSteps(Joined(std::move(outer)), options, std::move(layers));
  unwrapped.written =
      names.other.empty() || IsXmlContent(unwrapped.content.view())
          ? names.xml
          : names.other;
  WriteContentFile(unwrapped.written, unwrapped.content.view());
  return unwrapped;
}

}  // namespace quillovar
