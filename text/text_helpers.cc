#include "text/text_helpers.h"

#include <algorithm>
#include <cstring>

namespace quillovar {

bool HasLineBreak(std::string_view text) {
  if (text.empty()) return false;  // data() may be null, which memchr forbids
  return std::memchr(text.data(), '\n', text.size()) != nullptr ||
         std::memchr(text.data(), '\r', text.size()) != nullptr;
}

std::string StripBlanks(std::string_view text) {
  if (!HasLineBreak(text)) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 32) {
      out.push_back(c);
    }
  }
  return out;
}

std::string CleanFileName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '\\':
      case '|':
      case '?':
      case '*':
      case '"':
        c = '_';
        break;
      case '/':
        c = '-';
        break;
      default:
        break;
    }
  }
  return out;
}

static char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace quillovar
