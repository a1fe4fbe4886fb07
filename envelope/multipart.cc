#include "envelope/multipart.h"

#include <optional>

namespace quillovar {
namespace {

// libcrypto counts the boundaries of a multipart message in a char; no
// signed message has more than three.
constexpr int kMaxBoundaries = 100;

enum class Boundary { kNone, kPart, kClosing };

Boundary BoundaryOf(std::string_view line, std::string_view boundary) {
  if (line.size() < boundary.size() + 2 || !line.starts_with("--") ||
      line.substr(2, boundary.size()) != boundary) {
    return Boundary::kNone;
  }
  return line.substr(2 + boundary.size(), 2) == "--" ? Boundary::kClosing
                                                     : Boundary::kPart;
}

// The parts as they are found: a part starts with the first line after a
// boundary, and is complete once the next part starts or the closing
// boundary comes.
class Splitter {
 public:
  explicit Splitter(std::vector<MimePart>* parts) : parts_(parts) {}

  // A line of a part, which starts at start in the body.
  void AddLine(std::string_view line, size_t start) {
    const MimeLineEnd end = StripMimeLineEnd(line);
    if (first_line_) {
      first_line_ = false;
      if (part_.has_value()) {
        parts_->push_back(*part_);
      }
      part_ = MimePart{start};
    } else {
      if (eol_) {
        part_->size += 2;  // the CR LF libcrypto puts between lines
      }
      // The line before was not the last: its end counts. The last line's
      // end is dropped, whatever it is.
      part_->verbatim = part_->verbatim && line_verbatim_;
    }
    eol_ = end.eol;
    part_->size += end.length;
    line_verbatim_ = line.size() - end.length == (end.eol ? 2u : 0u);
  }

  // A boundary line at start. False when libcrypto fails here.
  bool AddBoundary(Boundary kind, size_t start) {
    if (part_.has_value() && part_->end == std::string_view::npos) {
      part_->end = start;
    }
    if (kind == Boundary::kClosing) {
      if (!part_.has_value()) {
        return false;
      }
      parts_->push_back(*part_);
      closed_ = true;
      return true;
    }
    first_line_ = true;
    return ++boundaries_ <= kMaxBoundaries;
  }

  bool inside() const { return boundaries_ > 0; }
  bool closed() const { return closed_; }

 private:
  std::vector<MimePart>* parts_;
  std::optional<MimePart> part_;
  int boundaries_ = 0;
  bool first_line_ = true;
  bool eol_ = false;
  bool line_verbatim_ = true;  // the last line's end is exactly CR LF or none
  bool closed_ = false;
};

}  // namespace

MimeLineEnd StripMimeLineEnd(std::string_view line) {
  MimeLineEnd end{line.size(), false};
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

bool SplitMultipart(std::string_view body, std::string_view boundary,
                    std::vector<MimePart>* parts) {
  Splitter splitter(parts);
  for (size_t pos = 0; pos < body.size() && !splitter.closed();) {
    const size_t start = pos;
    const std::string_view line = NextMimeLine(body, &pos);
    const Boundary kind = BoundaryOf(line, boundary);
    if (kind != Boundary::kNone) {
      if (!splitter.AddBoundary(kind, start)) {
        return false;
      }
    } else if (splitter.inside()) {
      splitter.AddLine(line, start);
    }
  }
  return splitter.closed();
}

std::string PartText(std::string_view body, const MimePart& part) {
  std::string text;
  text.reserve(part.size);
  AppendPart(body, part, &text);
  return text;
}

}  // namespace quillovar
