#include "invoice/source_line.h"

#include <cerrno>

#include "invoice/iconv_ptr.h"

namespace quillovar {
namespace {

constexpr size_t kCharacters = 40;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct Encoding {
  std::string name;     // as iconv knows it
  size_t unit = 1;      // bytes of a code unit: 2 for UTF-16
  bool little = false;  // for UTF-16: the low byte first
  size_t skip = 0;      // the byte order mark's bytes
};

Encoding EncodingOf(std::string_view source, std::string_view declared) {
  const auto starts = [&](std::string_view head) {
    return source.starts_with(head);
  };
  using namespace std::string_view_literals;
  if (starts("\xFF\xFE"sv)) return {"UTF-16LE", 2, true, 2};
  if (starts("\xFE\xFF"sv)) return {"UTF-16BE", 2, false, 2};
  if (starts("<\0"sv)) return {"UTF-16LE", 2, true, 0};
  if (starts("\0<"sv)) return {"UTF-16BE", 2, false, 0};
  if (starts("\xEF\xBB\xBF"sv)) return {"UTF-8", 1, false, 3};
  if (!declared.empty() && OpenIconv("UTF-8", std::string(declared).c_str())) {
    return {std::string(declared)};
  }
  return {"UTF-8"};
}

// The code unit at pos when it is the ASCII character c.
bool UnitIs(std::string_view text, size_t pos, const Encoding& e, char c) {
  if (e.unit == 1) return text[pos] == c;
  const char low = text[pos + (e.little ? 0 : 1)];
  const char high = text[pos + (e.little ? 1 : 0)];
  return low == c && high == '\0';
}

// The bytes of line number line, without its line break.
std::string_view LineBytes(std::string_view source, const Encoding& e,
                           unsigned long line) {
  std::string_view text = source.substr(std::min(e.skip, source.size()));
  text = text.substr(0, text.size() - text.size() % e.unit);
  size_t pos = 0;
  for (unsigned long current = 1; current < line && pos < text.size();
       pos += e.unit) {
    const bool cr = UnitIs(text, pos, e, '\r');
    if (UnitIs(text, pos, e, '\n') ||
        (cr && (pos + e.unit >= text.size() ||
                !UnitIs(text, pos + e.unit, e, '\n')))) {
      ++current;
    }
  }
  size_t end = pos;
  while (end < text.size() && !UnitIs(text, end, e, '\n') &&
         !UnitIs(text, end, e, '\r')) {
    end += e.unit;
  }
  return text.substr(pos, end - pos);
}

// Whether the UTF-8 character utf8 is a control character that a terminal
// acts on instead of showing (ESC starts sequences that retitle or clear
// it, BEL rings): the C0 controls but tab, DEL, and the C1 controls. The
// quoted line comes from a stranger's file and goes to a person's terminal.
bool IsTerminalControl(std::string_view utf8) {
  if (utf8.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(utf8[0]);
    return (c < 0x20 && c != '\t') || c == 0x7F;
  }
  // U+0080 to U+009F: C2 80 to C2 9F.
  return utf8.size() == 2 && utf8[0] == '\xC2' &&
         static_cast<unsigned char>(utf8[1]) <= 0x9F;
}

// bytes converted to UTF-8, each code unit that does not convert and each
// terminal control character as U+FFFD, stopping after kCharacters
// characters.
std::string FirstCharactersAsUtf8(std::string_view bytes, const Encoding& e) {
  const IconvPtr cd = OpenIconv("UTF-8", e.name.c_str());
  std::string out;
  size_t characters = 0;
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  while (in_left > 0 && characters < kCharacters) {
    char buffer[8];
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    // One character at a time: the count is of characters, and a bad one
    // must not take the good ones after it along.
    size_t in_step = std::min(in_left, e.unit);
    size_t rc = static_cast<size_t>(-1);
    while (cd != nullptr) {
      char* try_in = in;
      size_t try_left = in_step;
      out_ptr = buffer;
      out_left = sizeof buffer;
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
      rc = iconv(cd.get(), &try_in, &try_left, &out_ptr, &out_left);
      if (rc != static_cast<size_t>(-1) || errno != EINVAL ||
          in_step >= std::min(in_left, 4 * e.unit)) {
        break;
      }
      in_step += e.unit;  // an incomplete sequence: take one unit more
    }
    const std::string_view converted(buffer,
                                     static_cast<size_t>(out_ptr - buffer));
    if (rc == static_cast<size_t>(-1)) {
      out.append(kReplacement);
      in_step = e.unit;
    } else if (IsTerminalControl(converted)) {
      out.append(kReplacement);
    } else {
      out.append(converted);
    }
    in += in_step;
    in_left -= in_step;
    ++characters;
  }
  return out;
}

}  // namespace

std::string SourceLine(std::string_view source, std::string_view declared,
                       unsigned long line) {
  const Encoding encoding = EncodingOf(source, declared);
  return FirstCharactersAsUtf8(LineBytes(source, encoding, line), encoding);
}

}  // namespace quillovar
