#include "envelope/smime.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "text/base64.h"
#include "text/large_buffer.h"
#include "text/scan.h"

namespace quillovar {
namespace {

// libcrypto reads MIME text with a line reader that stops after a LF or
// after this many bytes, so a longer line arrives as several lines.
constexpr size_t kLineLimit = 1023;
// openssl writes Base64 in lines of 64 letters, mail programs in 76.
constexpr size_t kMaxBase64Line = 76;
// libcrypto counts the boundaries of a multipart message in a char; no
// signed message has more than three.
constexpr int kMaxBoundaries = 100;

std::string_view NextLine(std::string_view text, size_t* pos) {
  const size_t limit = std::min(text.size() - *pos, kLineLimit);
  const char* start = text.data() + *pos;
  const void* lf = std::memchr(start, '\n', limit);
  const size_t n =
      lf != nullptr ? static_cast<const char*>(lf) - start + 1 : limit;
  *pos += n;
  return std::string_view(start, n);
}

bool IsMimeSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// libcrypto's MIME strings may be missing (a null pointer), which is not
// the same as empty.
using Text = std::optional<std::string_view>;

// Blanks off the front; a quote ends the stripping and is dropped, and a
// quote with nothing after it leaves no string at all.
Text StripStart(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') {
      return i + 1 < s.size() ? Text(s.substr(i + 1)) : std::nullopt;
    }
    if (!IsMimeSpace(s[i])) {
      return s.substr(i);
    }
  }
  return std::nullopt;
}

// Blanks off the back, and the text from a closing quote on; libcrypto
// takes a quote in second place for an empty string and gives none.
Text StripEnd(Text s) {
  if (!s.has_value()) {
    return std::nullopt;
  }
  for (size_t i = s->size(); i-- > 0;) {
    const char c = (*s)[i];
    if (c == '"') {
      return i == 1 ? std::nullopt : Text(s->substr(0, i));
    }
    if (!IsMimeSpace(c)) {
      return s->substr(0, i + 1);
    }
  }
  return std::nullopt;
}

Text StripEnds(std::string_view s) { return StripEnd(StripStart(s)); }

std::optional<std::string> Kept(Text t) {
  return t.has_value() ? std::optional<std::string>(*t) : std::nullopt;
}

std::optional<std::string> Lowered(Text t) {
  if (!t.has_value()) {
    return std::nullopt;
  }
  std::string s(*t);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

struct Param {
  std::optional<std::string> name;  // lower case
  std::optional<std::string> value;
};

struct Header {
  std::optional<std::string> name;   // lower case
  std::optional<std::string> value;  // lower case
  std::vector<Param> params;
};

enum class State { kStart, kType, kName, kValue, kQuote, kComment };

// Reads header lines from *pos through the blank line that ends them, with
// libcrypto's rules: a line that starts with a blank continues the last
// header with more parameters, a comment in parentheses stays in the text,
// a CR ends what is looked at of a line. False when the text ends first.
bool ParseHeaders(std::string_view text, size_t* pos,
                  std::vector<Header>* headers) {
  State saved = State::kStart;
  while (*pos < text.size()) {
    std::string_view line = NextLine(text, pos);
    line = line.substr(0, line.find('\0'));  // a C string to libcrypto
    State state = !headers->empty() && !line.empty() && IsMimeSpace(line[0])
                      ? State::kName
                      : State::kStart;
    Text name;
    size_t q = 0;
    size_t i = 0;
    auto from_q = [&] { return line.substr(q, i - q); };
    for (; i < line.size() && line[i] != '\r' && line[i] != '\n'; ++i) {
      const char c = line[i];
      switch (state) {
        case State::kStart:
          if (c == ':') {
            name = StripEnds(from_q());
            q = i + 1;
            state = State::kType;
          }
          break;
        case State::kType:
          if (c == ';') {
            headers->push_back(
                {Lowered(name), Lowered(StripEnds(from_q())), {}});
            name.reset();
            q = i + 1;
            state = State::kName;
          } else if (c == '(') {
            saved = state;
            state = State::kComment;
          }
          break;
        case State::kComment:
          if (c == ')') {
            state = saved;
          }
          break;
        case State::kName:
          if (c == '=') {
            name = StripEnds(from_q());
            q = i + 1;
            state = State::kValue;
          }
          break;
        case State::kValue:
          if (c == ';') {
            headers->back().params.push_back(
                {Lowered(name), Kept(StripEnds(from_q()))});
            name.reset();
            q = i + 1;
            state = State::kName;
          } else if (c == '"') {
            state = State::kQuote;
          } else if (c == '(') {
            saved = state;
            state = State::kComment;
          }
          break;
        case State::kQuote:
          if (c == '"') {
            state = State::kValue;
          }
          break;
      }
    }
    const Text rest = StripEnds(line.substr(q));
    if (state == State::kType) {
      headers->push_back({Lowered(name), Lowered(rest), {}});
    } else if (state == State::kValue) {
      headers->back().params.push_back({Lowered(name), Kept(rest)});
    }
    if (i == 0) {
      return true;
    }
  }
  return false;
}

// libcrypto sorts headers and parameters and finds one of equal names by a
// search whose pick among several is not defined; only a single one counts.
template <typename T>
const T* FindOnly(const std::vector<T>& items, std::string_view name) {
  const T* found = nullptr;
  for (const T& item : items) {
    if (item.name == name) {
      if (found != nullptr) {
        return nullptr;
      }
      found = &item;
    }
  }
  return found;
}

// The value of the one Content-Type header, or nullopt.
std::optional<std::string> ContentType(const std::vector<Header>& headers,
                                       const Header** header) {
  *header = FindOnly(headers, "content-type");
  if (*header == nullptr || !(*header)->value.has_value()) {
    return std::nullopt;
  }
  return (*header)->value;
}

// The shape of a line: its letters and its line end.
struct LineShape {
  size_t width = 0;
  bool crlf = false;
  size_t stride() const { return width + (crlf ? 2 : 1); }
};

// The shape of the first line of text when it is a strict line (1 to
// kMaxBase64Line letters, then LF or CR LF), which every writer of S/MIME
// gives all the lines of its Base64 but the last; nullopt when it is not.
std::optional<LineShape> FirstLineShape(std::string_view text) {
  const size_t lf = text.find('\n');
  if (lf == std::string_view::npos || lf == 0) {
    return std::nullopt;
  }
  const bool crlf = text[lf - 1] == '\r';
  const LineShape shape{lf - (crlf ? 1 : 0), crlf};
  if (shape.width == 0 || shape.width > kMaxBase64Line) {
    return std::nullopt;
  }
  return shape;
}

// The number of lines of the given shape that text starts with, up to
// limit, looking only at the places where their line ends must be: a CR or
// LF inside a line is found from the decoded size (see DecodeStrictBase64).
size_t LinesOfShape(std::string_view text, const LineShape& shape,
                    size_t limit) {
  const size_t stride = shape.stride();
  size_t lines = 0;
  for (size_t pos = 0; lines < limit && text.size() - pos >= stride;
       ++lines, pos += stride) {
    if (text[pos + stride - 1] != '\n' ||
        (shape.crlf && text[pos + shape.width] != '\r')) {
      break;
    }
  }
  return lines;
}

// Lines checked and decoded at a time: each stretch is checked while it is
// in the cache, where the decoder then finds it, and a multiple of four
// lines holds whole groups of four letters whatever the width.
constexpr size_t kLinesAtATime = 1024;

// A strict Base64 body: lines of 1 to kMaxBase64Line letters ending with LF
// or CR LF, at most two "=" at the very end of the last line, then only line
// ends. Decoded, or nullopt for anything less plain.
std::optional<FileBytes> DecodeStrictBase64(std::string_view body) {
  std::string_view text = body;
  while (text.ends_with('\n') || text.ends_with('\r')) {
    text.remove_suffix(1);
  }
  std::string_view letters = text;
  size_t padding = 0;
  for (; padding < 2 && letters.ends_with('='); ++padding) {
    letters.remove_suffix(1);
  }
  if (letters.empty() || letters.ends_with('\n') || letters.ends_with('\r')) {
    return std::nullopt;
  }
  std::unique_ptr<char[]> storage = AllocateLarge(text.size() / 4 * 3 + 3);
  char* out = storage.get();
  const auto append = [&out](std::string_view piece) {
    std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
    return true;
  };
  size_t pos = 0;
  size_t ends = 0;  // line-end bytes where lines end
  // The lines of the first line's shape, a stretch at a time. The last line
  // has no line end left, so no stretch reaches the padding.
  if (const std::optional<LineShape> shape = FirstLineShape(text)) {
    for (;;) {
      size_t lines = LinesOfShape(text.substr(pos), *shape, kLinesAtATime);
      lines -= lines % 4;
      if (lines == 0) {
        break;
      }
      const std::string_view stretch =
          text.substr(pos, lines * shape->stride());
      if (StrictBase64RunLength(stretch) != stretch.size() ||
          !DecodeBase64InPieces(stretch, append)) {
        return std::nullopt;
      }
      pos += stretch.size();
      ends += lines * (shape->crlf ? 2 : 1);
    }
  }
  // The rest line by line.
  const std::string_view rest = text.substr(pos);
  if (StrictBase64RunLength(letters.substr(pos)) != letters.size() - pos) {
    return std::nullopt;
  }
  for (size_t at = 0; at < rest.size();) {
    const size_t lf = rest.find('\n', at);
    const size_t end = lf == std::string_view::npos ? rest.size() : lf;
    size_t length = end - at;
    if (lf != std::string_view::npos) {
      ++ends;
      if (length > 0 && rest[end - 1] == '\r') {
        --length;
        ++ends;
      }
    }
    if (length == 0 || length > kMaxBase64Line ||
        std::memchr(rest.data() + at, '\r', length) != nullptr) {
      return std::nullopt;
    }
    at = end + 1;
  }
  if (!DecodeBase64InPieces(rest, append)) {
    return std::nullopt;
  }
  // A CR or LF inside one of the lines looked at only at their ends is
  // skipped by the decoder, and leaves fewer letters than the line ends found
  // imply.
  const size_t significant = text.size() - ends;
  const auto size = static_cast<size_t>(out - storage.get());
  if (significant % 4 != 0 || size != significant / 4 * 3 - padding) {
    return std::nullopt;
  }
  return FileBytes(std::move(storage), size);
}

struct LineEnd {
  size_t length;  // of the line without its end
  bool eol;       // it ended with a LF
};

// libcrypto drops every CR and LF at the end of a line, a CR without a LF
// too (the last byte of a line longer than kLineLimit).
LineEnd StripLineEnd(std::string_view line) {
  LineEnd end{line.size(), false};
  while (end.length > 0) {
    const char c = line[end.length - 1];
    if (c == '\n') {
      end.eol = true;
    } else if (c != '\r') {
      break;
    }
    --end.length;
  }
  return end;
}

// 0: no boundary line, 1: a boundary, 2: the closing one.
int BoundaryKind(std::string_view line, std::string_view boundary) {
  if (line.size() < boundary.size() + 2 || !line.starts_with("--") ||
      line.substr(2, boundary.size()) != boundary) {
    return 0;
  }
  return line.substr(2 + boundary.size(), 2) == "--" ? 2 : 1;
}

// A part of a multipart body: its lines lie in [begin, end), and libcrypto
// hands them out as size bytes.
struct Part {
  size_t begin = 0;
  size_t end = std::string_view::npos;
  size_t size = 0;
  // Every line of it ends with exactly CR LF, or with no line end at all (a
  // line cut at kLineLimit): what libcrypto hands out is then size bytes of
  // body as they stand, as it is for canonical text.
  bool verbatim = true;
};

// Splits body at the boundary lines as libcrypto does: text before the first
// boundary is dropped, a part with no lines is none, the closing boundary
// must come. False where libcrypto fails or would hand out no part.
bool SplitParts(std::string_view body, std::string_view boundary,
                std::vector<Part>* parts) {
  int boundaries = 0;
  bool first = true;
  bool eol = false;
  std::optional<Part> part;
  for (size_t pos = 0; pos < body.size();) {
    const size_t start = pos;
    const std::string_view line = NextLine(body, &pos);
    const int kind = BoundaryKind(line, boundary);
    if (kind != 0 && part.has_value() && part->end == std::string_view::npos) {
      part->end = start;
    }
    if (kind == 1) {
      if (++boundaries > kMaxBoundaries) {
        return false;
      }
      first = true;
    } else if (kind == 2) {
      if (!part.has_value()) {
        return false;
      }
      parts->push_back(*part);
      return true;
    } else if (boundaries > 0) {
      const LineEnd end = StripLineEnd(line);
      if (first) {
        first = false;
        if (part.has_value()) {
          parts->push_back(*part);
        }
        part = Part{start};
      } else if (eol) {
        part->size += 2;
      }
      eol = end.eol;
      part->size += end.length;
      part->verbatim = part->verbatim && line.size() - end.length ==
                                             (end.eol ? size_t{2} : size_t{0});
    }
  }
  return false;
}

// Appends the part as libcrypto hands it out: CR LF between its lines. Out
// has append(std::string_view).
template <typename Out>
void AppendPart(std::string_view body, const Part& part, Out* out) {
  if (part.verbatim) {
    out->append(body.substr(part.begin, part.size));
    return;
  }
  const std::string_view lines = body.substr(0, part.end);
  bool eol = false;
  for (size_t pos = part.begin; pos < lines.size();) {
    const bool first = pos == part.begin;
    const std::string_view line = NextLine(lines, &pos);
    const LineEnd end = StripLineEnd(line);
    if (!first && eol) {
      out->append("\r\n");
    }
    eol = end.eol;
    out->append(line.substr(0, end.length));
  }
}

// The signature part of a multipart/signed body: its own headers, then the
// signed data in Base64.
std::optional<FileBytes> ReadSignaturePart(std::string_view body,
                                           const Part& part) {
  std::string text;
  text.reserve(part.size);
  AppendPart(body, part, &text);
  std::vector<Header> headers;
  size_t pos = 0;
  const Header* header = nullptr;
  if (!ParseHeaders(text, &pos, &headers)) {
    return std::nullopt;
  }
  const std::optional<std::string> type = ContentType(headers, &header);
  if (type != "application/x-pkcs7-signature" &&
      type != "application/pkcs7-signature") {
    return std::nullopt;
  }
  return DecodeStrictBase64(std::string_view(text).substr(pos));
}

// A message split into what it holds: the signed data and, for
// multipart/signed, where its first part lies in body.
struct Message {
  FileBytes der;
  std::string_view body;
  std::optional<Part> content;
};

std::optional<Message> ReadMessage(std::string_view message) {
  std::vector<Header> headers;
  size_t pos = 0;
  const Header* header = nullptr;
  if (!ParseHeaders(message, &pos, &headers)) {
    return std::nullopt;
  }
  const std::optional<std::string> type = ContentType(headers, &header);
  const std::string_view body = message.substr(pos);
  if (type == "multipart/signed") {
    const Param* boundary = FindOnly(header->params, "boundary");
    std::vector<Part> parts;
    if (boundary == nullptr || !boundary->value.has_value() ||
        !SplitParts(body, *boundary->value, &parts) || parts.size() != 2) {
      return std::nullopt;
    }
    std::optional<FileBytes> der = ReadSignaturePart(body, parts[1]);
    if (!der.has_value()) {
      return std::nullopt;
    }
    return Message{std::move(*der), body, parts[0]};
  }
  if (type != "application/x-pkcs7-mime" && type != "application/pkcs7-mime") {
    return std::nullopt;
  }
  std::optional<FileBytes> der = DecodeStrictBase64(body);
  if (!der.has_value()) {
    return std::nullopt;
  }
  return Message{std::move(*der), body, std::nullopt};
}

// ---- Putting a detached content into its signature.

constexpr std::string_view kSignedDataOid =
    "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02";
constexpr std::string_view kDataOid =
    "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x01";

// The header of a definite-length TLV with the one-byte tag at der[pos]:
// its size, and the value's length in *length; 0 when it is not one or its
// value runs past the end.
size_t ReadHeader(std::string_view der, size_t pos, unsigned char tag,
                  size_t* length) {
  if (pos + 2 > der.size() || static_cast<unsigned char>(der[pos]) != tag) {
    return 0;
  }
  const auto first = static_cast<unsigned char>(der[pos + 1]);
  size_t header = 2;
  if (first < 0x80) {
    *length = first;
  } else {
    const size_t bytes = first & 0x7F;
    if (bytes == 0 || bytes > 4 || pos + 2 + bytes > der.size()) {
      return 0;
    }
    *length = 0;
    for (size_t k = 0; k < bytes; ++k) {
      *length = (*length << 8) | static_cast<unsigned char>(der[pos + 2 + k]);
    }
    header += bytes;
  }
  return *length <= der.size() - pos - header ? header : 0;
}

// Writes into storage sized beforehand, so that the envelope is built in
// place with no copy on growing.
class Writer {
 public:
  explicit Writer(char* at) : at_(at) {}
  void push_back(char c) { *at_++ = c; }
  void append(std::string_view bytes) {
    std::memcpy(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
  }

 private:
  char* at_;
};

template <typename Out>
void AppendHeader(unsigned char tag, size_t length, Out* out) {
  out->push_back(static_cast<char>(tag));
  if (length < 0x80) {
    out->push_back(static_cast<char>(length));
    return;
  }
  int bytes = 0;
  for (size_t n = length; n != 0; n >>= 8) {
    ++bytes;
  }
  out->push_back(static_cast<char>(0x80 | bytes));
  for (int k = bytes - 1; k >= 0; --k) {
    out->push_back(static_cast<char>((length >> (8 * k)) & 0xFF));
  }
}

size_t TlvSize(size_t length) {
  std::string header;
  AppendHeader(0, length, &header);
  return header.size() + length;
}

// A detached signature in DER, cut where its content goes.
struct Signature {
  std::string_view version_and_digests;
  std::string_view rest;  // certificates, revocation lists, signer infos
};

// Plain detached signed data of type data, with definite lengths that
// fit exactly; nullopt for any other.
std::optional<Signature> CutSignature(std::string_view der) {
  size_t length = 0;
  size_t pos = ReadHeader(der, 0, 0x30, &length);
  const size_t end = pos + length;
  if (pos == 0 || der.substr(pos, kSignedDataOid.size()) != kSignedDataOid) {
    return std::nullopt;
  }
  pos += kSignedDataOid.size();
  constexpr unsigned char kContentAndSignedData[] = {0xA0, 0x30};
  for (const unsigned char tag : kContentAndSignedData) {
    const size_t header = ReadHeader(der, pos, tag, &length);
    if (header == 0 || pos + header + length != end) {
      return std::nullopt;
    }
    pos += header;
  }
  const size_t signed_data = pos;
  constexpr unsigned char kVersionAndDigests[] = {0x02, 0x31};
  for (const unsigned char tag : kVersionAndDigests) {
    const size_t header = ReadHeader(der, pos, tag, &length);
    if (header == 0) {
      return std::nullopt;
    }
    pos += header + length;
  }
  const size_t version_end = pos;
  const size_t header = ReadHeader(der, pos, 0x30, &length);
  if (header == 0 || length != kDataOid.size() ||
      der.substr(pos + header, length) != kDataOid) {
    return std::nullopt;
  }
  pos += header + length;
  return Signature{der.substr(signed_data, version_end - signed_data),
                   der.substr(pos, end - pos)};
}

// The signature with the content put inside; the content is written by
// append_content, which appends content_size bytes to a Writer.
template <typename AppendContent>
FileBytes EmbedContent(const Signature& signature, size_t content_size,
                       AppendContent append_content) {
  const size_t octets = TlvSize(content_size);
  const size_t explicit_content = TlvSize(octets);
  const size_t encapsulated = TlvSize(kDataOid.size() + explicit_content);
  const size_t signed_data = signature.version_and_digests.size() +
                             encapsulated + signature.rest.size();
  const size_t wrapped = TlvSize(TlvSize(signed_data));
  const size_t total = TlvSize(kSignedDataOid.size() + wrapped);
  std::unique_ptr<char[]> storage = AllocateLarge(total);
  Writer writer(storage.get());
  Writer* out = &writer;
  AppendHeader(0x30, kSignedDataOid.size() + wrapped, out);
  out->append(kSignedDataOid);
  AppendHeader(0xA0, TlvSize(signed_data), out);
  AppendHeader(0x30, signed_data, out);
  out->append(signature.version_and_digests);
  AppendHeader(0x30, kDataOid.size() + explicit_content, out);
  out->append(kDataOid);
  AppendHeader(0xA0, octets, out);
  AppendHeader(0x04, content_size, out);
  append_content(out);
  out->append(signature.rest);
  return FileBytes(std::move(storage), total);
}

}  // namespace

std::optional<SmimeParts> ReadPlainSmime(std::string_view message) {
  std::optional<Message> read = ReadMessage(message);
  if (!read.has_value()) {
    return std::nullopt;
  }
  SmimeParts parts{std::string(read->der.view()), std::nullopt};
  if (read->content.has_value()) {
    parts.content.emplace();
    parts.content->reserve(read->content->size);
    AppendPart(read->body, *read->content, &*parts.content);
  }
  return parts;
}

std::optional<FileBytes> DecodePlainSmime(std::string_view message) {
  if (message.starts_with('0')) {
    return std::nullopt;
  }
  std::optional<Message> read = ReadMessage(message);
  if (!read.has_value()) {
    return std::nullopt;
  }
  // The Base64 body of an opaque message holds no "-", so only its headers
  // can hold a PEM line.
  const std::string_view may_hold_pem =
      read->content.has_value()
          ? message
          : message.substr(0, message.size() - read->body.size());
  if (may_hold_pem.find("-----BEGIN") != std::string_view::npos) {
    return std::nullopt;
  }
  if (!read->content.has_value()) {
    return std::move(read->der);
  }
  const std::optional<Signature> signature = CutSignature(read->der.view());
  if (!signature.has_value()) {
    return std::nullopt;
  }
  const Part& content = *read->content;
  return EmbedContent(*signature, content.size, [&](Writer* out) {
    AppendPart(read->body, content, out);
  });
}

}  // namespace quillovar
