#include "envelope/mime_headers.h"

#include <algorithm>
#include <cstring>

namespace quillovar {
namespace {

bool IsMimeSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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
  std::optional<std::string> s = Kept(t);
  if (s.has_value()) {
    std::transform(s->begin(), s->end(), s->begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
  }
  return s;
}

// What a header line is read for at each point: the header's name up to
// ":", its value up to ";", a parameter's name up to "=", its value up to
// ";" (after which the next parameter's name is read).
enum class Reading { kName, kValue, kParamName, kParamValue };

struct Step {
  char ends;     // the character that ends what is read
  Reading next;  // what is read after it
};

constexpr Step StepOf(Reading reading) {
  switch (reading) {
    case Reading::kName:
      return {':', Reading::kValue};
    case Reading::kValue:
      return {';', Reading::kParamName};
    case Reading::kParamName:
      return {'=', Reading::kParamValue};
    case Reading::kParamValue:
      break;
  }
  return {';', Reading::kParamName};
}

// A comment in parentheses (in a value) and a quoted string (in a
// parameter's value) are passed over, and stay in the text: the character
// that closes what c opens, or 0.
char Closing(Reading reading, char c) {
  const bool value =
      reading == Reading::kValue || reading == Reading::kParamValue;
  if (value && c == '(') {
    return ')';
  }
  return reading == Reading::kParamValue && c == '"' ? '"' : 0;
}

// Takes what was read: a name is kept for the value after it, a value
// completes a header or a parameter.
void Take(Reading reading, Text text, Text* name,
          std::vector<MimeHeader>* headers) {
  switch (reading) {
    case Reading::kName:
    case Reading::kParamName:
      *name = text;
      return;
    case Reading::kValue:
      headers->push_back({Lowered(*name), Lowered(text), {}});
      return;
    case Reading::kParamValue:
      headers->back().params.push_back({Lowered(*name), Kept(text)});
      return;
  }
}

// Reads one header line into headers. A continuation line starts with a
// parameter's name. A value still open at the line's end is taken as it
// stands, unless a comment or quote is.
void ParseHeaderLine(std::string_view line, bool continuation,
                     std::vector<MimeHeader>* headers) {
  Reading reading = continuation ? Reading::kParamName : Reading::kName;
  char passing_until = 0;
  Text name;
  size_t from = 0;  // where the text being read starts
  size_t i = 0;
  for (; i < line.size() && line[i] != '\r' && line[i] != '\n'; ++i) {
    const char c = line[i];
    if (passing_until != 0) {
      passing_until = c == passing_until ? 0 : passing_until;
    } else if (c == StepOf(reading).ends) {
      Take(reading, StripEnds(line.substr(from, i - from)), &name, headers);
      reading = StepOf(reading).next;
      from = i + 1;
    } else {
      passing_until = Closing(reading, c);
    }
  }
  const bool value =
      reading == Reading::kValue || reading == Reading::kParamValue;
  if (value && passing_until == 0) {
    // The rest of the line, to its very end: libcrypto strips a C string
    // that runs past a CR to the line end.
    Take(reading, StripEnds(line.substr(from)), &name, headers);
  }
}

}  // namespace

std::string_view NextMimeLine(std::string_view text, size_t* pos) {
  const size_t limit = std::min(text.size() - *pos, kMimeLineLimit);
  const char* start = text.data() + *pos;
  const void* lf = std::memchr(start, '\n', limit);
  const size_t n =
      lf != nullptr ? static_cast<const char*>(lf) - start + 1 : limit;
  *pos += n;
  return std::string_view(start, n);
}

bool ParseMimeHeaders(std::string_view text, size_t* pos,
                      std::vector<MimeHeader>* headers) {
  while (*pos < text.size()) {
    std::string_view line = NextMimeLine(text, pos);
    line = line.substr(0, line.find('\0'));  // a C string to libcrypto
    // A blank line (or one cut at a NUL first) ends the headers.
    if (line.empty() || line[0] == '\r' || line[0] == '\n') {
      return true;
    }
    const bool continuation = !headers->empty() && IsMimeSpace(line[0]);
    ParseHeaderLine(line, continuation, headers);
  }
  return false;
}

}  // namespace quillovar
