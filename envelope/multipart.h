// The body of a multipart/signed S/MIME message split into its parts
// exactly as libcrypto's S/MIME reader splits it, and each part handed out
// as libcrypto hands it out: its lines joined with CR LF.
#ifndef QUILLOVAR_ENVELOPE_MULTIPART_H_
#define QUILLOVAR_ENVELOPE_MULTIPART_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "envelope/mime_headers.h"

namespace quillovar {

// A part of a multipart body: its lines lie in [begin, end) of the body,
// and libcrypto hands them out as size bytes.
struct MimePart {
  size_t begin = 0;
  size_t end = std::string_view::npos;
  size_t size = 0;
  // Every line of it but the last ends with exactly CR LF, or with no line
  // end at all (a line cut at kMimeLineLimit): what libcrypto hands out is
  // then the first size bytes from begin, as they stand.
  bool verbatim = true;
};

// Splits body at the lines of the boundary as libcrypto does: text before
// the first boundary is dropped, a part with no lines is none, the closing
// boundary must come. False where libcrypto fails.
bool SplitMultipart(std::string_view body, std::string_view boundary,
                    std::vector<MimePart>* parts);

// Appends the part as libcrypto hands it out to out, which has
// append(std::string_view).
template <typename Out>
void AppendPart(std::string_view body, const MimePart& part, Out* out);

// The part as libcrypto hands it out.
std::string PartText(std::string_view body, const MimePart& part);

// ---- Details.

struct MimeLineEnd {
  size_t length;  // of the line without its end
  bool eol;       // it ended with a LF
};

// libcrypto drops every CR and LF at the end of a line, a CR without a LF
// too (the last byte of a line longer than kMimeLineLimit).
MimeLineEnd StripMimeLineEnd(std::string_view line);

template <typename Out>
void AppendPart(std::string_view body, const MimePart& part, Out* out) {
  if (part.verbatim) {
    out->append(body.substr(part.begin, part.size));
    return;
  }
  const std::string_view lines = body.substr(0, part.end);
  bool eol = false;
  for (size_t pos = part.begin; pos < lines.size();) {
    const bool first = pos == part.begin;
    const std::string_view line = NextMimeLine(lines, &pos);
    const MimeLineEnd end = StripMimeLineEnd(line);
    if (!first && eol) {
      out->append("\r\n");
    }
    eol = end.eol;
    out->append(line.substr(0, end.length));
  }
}

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_MULTIPART_H_
