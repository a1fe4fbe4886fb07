#include "envelope/strict_base64.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "text/base64.h"
#include "text/large_buffer.h"
#include "text/scan.h"

namespace quillovar {
namespace {

// Lines decoded at a time: a stretch is checked at its line ends and then
// decoded while it is in the cache.
constexpr size_t kLinesAtATime = 1024;
// What the decoders may write past the bytes they decode.
constexpr size_t kSlack = 32;

// The text without its trailing line ends, and the "=" it ends with.
struct Trimmed {
  std::string_view text;
  size_t padding = 0;
};

std::optional<Trimmed> TrimEnd(std::string_view text) {
  while (text.ends_with('\n') || text.ends_with('\r')) {
    text.remove_suffix(1);
  }
  Trimmed trimmed{text, 0};
  for (; trimmed.padding < 2 && text.ends_with('='); ++trimmed.padding) {
    text.remove_suffix(1);
  }
  // No letters at all, or a line of padding alone.
  if (text.empty() || text.ends_with('\n') || text.ends_with('\r')) {
    return std::nullopt;
  }
  return trimmed;
}

// The shape of a line: its letters and its line end.
struct LineShape {
  size_t width = 0;
  bool crlf = false;
  size_t stride() const { return width + (crlf ? 2 : 1); }
};

// The shape of the first line of text when it is a strict line whose
// letters are whole groups of four (the layout of every writer of
// envelopes), else nullopt.
std::optional<LineShape> FirstLineShape(std::string_view text,
                                        size_t max_width) {
  const size_t lf = text.find('\n');
  if (lf == std::string_view::npos || lf == 0) {
    return std::nullopt;
  }
  const bool crlf = text[lf - 1] == '\r';
  const LineShape shape{lf - (crlf ? 1 : 0), crlf};
  if (shape.width == 0 || shape.width > max_width || shape.width % 4 != 0) {
    return std::nullopt;
  }
  return shape;
}

// The number of lines of the given shape that text starts with, up to
// limit, looking only at the places where their line ends must be; the
// decoder then finds any other byte among the letters.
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

// Decodes the lines of the first line's shape that text starts with, a
// stretch at a time, to *out. Returns the bytes of text taken, or nullopt
// when a byte among their letters is not a letter.
std::optional<size_t> DecodeUniformLines(std::string_view text,
                                         size_t max_width, char** out) {
  const std::optional<LineShape> shape = FirstLineShape(text, max_width);
  if (!shape.has_value()) {
    return 0;
  }
  size_t pos = 0;
  for (;;) {
    const size_t lines = LinesOfShape(text.substr(pos), *shape, kLinesAtATime);
    if (lines == 0) {
      return pos;
    }
    if (!DecodeStrictBase64Lines(text.data() + pos, lines, shape->width,
                                 shape->stride(), *out)) {
      return std::nullopt;
    }
    pos += lines * shape->stride();
    *out += lines * (shape->width / 4 * 3);
  }
}

// The last line, with the padding at its end, to *out.
bool DecodeLastLine(std::string_view line, size_t padding, size_t max_width,
                    char** out) {
  if (line.size() > max_width || line.size() % 4 != 0) {
    return false;
  }
  // The groups before the padded one, then that one with "A" (0) for its
  // "=", of which only the bytes before the padding are kept.
  const size_t whole = line.size() - (padding > 0 ? 4 : 0);
  if (whole > 0 &&
      !DecodeStrictBase64Lines(line.data(), 1, whole, whole, *out)) {
    return false;
  }
  *out += whole / 4 * 3;
  if (padding == 0) {
    return true;
  }
  char group[4] = {line[whole], line[whole + 1], 'A', 'A'};
  if (padding == 1) {
    group[2] = line[whole + 2];
  }
  char decoded[3 + kSlack];
  if (!DecodeStrictBase64Lines(group, 1, 4, 4, decoded)) {
    return false;
  }
  std::memcpy(*out, decoded, 3 - padding);
  *out += 3 - padding;
  return true;
}

// The line-end bytes of text when its lines are strict: each of 1 to
// max_width bytes, a CR only right before a LF; else nullopt.
std::optional<size_t> LineEnds(std::string_view text, size_t max_width) {
  size_t ends = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t lf = std::min(text.find('\n', at), text.size());
    const bool crlf = lf < text.size() && lf > at && text[lf - 1] == '\r';
    const size_t length = lf - at - (crlf ? 1 : 0);
    if (length == 0 || length > max_width ||
        std::memchr(text.data() + at, '\r', length) != nullptr) {
      return std::nullopt;
    }
    ends += (lf < text.size() ? 1 : 0) + (crlf ? 1 : 0);
    at = lf + 1;
  }
  return ends;
}

// Lines of other widths, one by one. Groups may run across line ends here.
bool DecodeOtherLines(std::string_view text, const Trimmed& trimmed,
                      size_t max_width, char** out) {
  const std::optional<size_t> ends = LineEnds(text, max_width);
  if (!ends.has_value()) {
    return false;
  }
  const std::string_view letters =
      text.substr(0, text.size() - trimmed.padding);
  const size_t significant = text.size() - *ends;
  if (significant % 4 != 0 ||
      StrictBase64RunLength(letters) != letters.size()) {
    return false;
  }
  const char* start = *out;
  const bool decoded = DecodeBase64InPieces(text, [out](std::string_view p) {
    std::memcpy(*out, p.data(), p.size());
    *out += p.size();
    return true;
  });
  return decoded && static_cast<size_t>(*out - start) ==
                        significant / 4 * 3 - trimmed.padding;
}

}  // namespace

std::optional<FileBytes> DecodeStrictBase64(std::string_view text,
                                            size_t max_width) {
  const std::optional<Trimmed> trimmed = TrimEnd(text);
  if (!trimmed.has_value()) {
    return std::nullopt;
  }
  text = trimmed->text;
  std::unique_ptr<char[]> storage = AllocateLarge(text.size() / 4 * 3 + kSlack);
  char* out = storage.get();
  const std::optional<size_t> uniform =
      DecodeUniformLines(text, max_width, &out);
  if (!uniform.has_value()) {
    return std::nullopt;
  }
  // What the uniform lines leave is the last line, unless the lines are
  // laid out otherwise.
  const std::string_view rest = text.substr(*uniform);
  char* const rest_out = out;
  if (!DecodeLastLine(rest, trimmed->padding, max_width, &out)) {
    out = rest_out;
    if (!DecodeOtherLines(rest, *trimmed, max_width, &out)) {
      return std::nullopt;
    }
  }
  const auto size = static_cast<size_t>(out - storage.get());
  return FileBytes(std::move(storage), size);
}

}  // namespace quillovar
