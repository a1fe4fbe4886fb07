/*
 * Keeps the file's text, converted once to UTF-8 on construction, and parses it anew on every
 * Entries call. The result is a list of key lines, each tagged with its section and whether
 * lookups see it. Find walks those entries for the first searched match. ReadString cuts the value
 * at a NUL, strips one pair of matching quotes and shortens it to kMaxValueLength. ReadInteger
 * reads that string with ParseIniInteger.
 */
#include "app/ini_file.h"

#include <set>
#include <utility>

#include "platform/files.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return std::string_view();
  }
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// "[name]" gives name, the text up to the last "]" as written. A line that
// opens a bracket without closing it is no section line, as for Windows.
std::optional<std::string_view> SectionName(std::string_view line) {
  if (line.empty() || line.front() != '[') {
    return std::nullopt;
  }
  // rfind takes the last "]": "[a]b]" names "a]b", and "[x] rest" names "x", dropping what
  // follows.
  const size_t close = line.rfind(']');
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  return line.substr(1, close - 1);
}

// Section names match ignoring the case of A to Z only.
std::string AsciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Windows editors save "Unicode" text as UTF-16 with a byte order mark; the
// Windows reader takes it, so this one does too, as UTF-8.
std::string AsUtf8(std::string text) {
  // Whether the first byte is 0xFF, the little-endian mark, is passed as the byte order flag; the
  // two mark bytes are skipped.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return Utf16ToUtf8(std::string_view(text).substr(2), text[0] == '\xFF');
  }
  return text;
}

}  // namespace

IniFile::IniFile(std::string text) : text_(AsUtf8(std::move(text))) {}

IniFile IniFile::Load(const std::string& path) {
  std::string text;
  // Clearing leaves an empty text whatever a failed read put into it, so every lookup gives its
  // default.
  if (path.empty() || ReadWholeFile(path, &text) != 0) {
    text.clear();
  }
  return IniFile(std::move(text));
}

std::vector<IniEntry> IniFile::Entries() const {
  std::string_view rest = text_;
  if (rest.starts_with(kUtf8ByteOrderMark)) {
    rest.remove_prefix(kUtf8ByteOrderMark.size());
  }
  std::vector<IniEntry> entries;
  std::set<std::string> sections_seen;  // in lower case
  std::optional<std::string_view> section;
  // Lines before any section get true, but Find skips them because they have no section.
  bool searched = true;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    // Trim also drops the CR of a CR LF line, since "\r" is among the blanks.
    const std::string_view line = Trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line.front() == ';') {
      continue;
    }
    if (const std::optional<std::string_view> name = SectionName(line)) {
      section = name;
      // insert fails for a name already seen in any letter case, so the entries under a second
      // "[Main]" after "[main]" are unsearched.
      searched = sections_seen.insert(AsciiLowerCase(*name)).second;
      continue;
    }
    const size_t equals = line.find('=');
    entries.push_back({section, Trim(line.substr(0, equals)),
                       equals == std::string_view::npos
                           ? std::string_view()
                           : Trim(line.substr(equals + 1)),
                       searched});
  }
  return entries;
}

std::optional<std::string_view> IniFile::Find(std::string_view section,
                                              std::string_view key) const {
  // Entries is rebuilt on every lookup; returning the first match makes the first of duplicate
  // keys win.
  for (const IniEntry& entry : Entries()) {
    if (entry.searched && entry.section &&
        EqualsIgnoringAsciiCase(*entry.section, section) &&
        EqualsIgnoringAsciiCase(entry.key, key)) {
      return entry.value;
    }
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  std::string_view value = Find(section, key).value_or(default_value);
  // Values are C strings to the rest of the program: nothing after a NUL
  // may reach a file name.
  value = value.substr(0, value.find('\0'));
  // "'abc'" gives abc; a lone quote, or a mismatched pair such as "'abc"", stays as written.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, kMaxValueLength));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                             int32_t default_value) const {
  return ParseIniInteger(ReadString(section, key, "")).value_or(default_value);
}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  std::string replaced;
  // "0x1F" becomes "$1F". A bare "0x" is not rewritten, and later gives nullopt because no digits
  // follow.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    replaced.assign(1, '$').append(text.substr(2));
    text = replaced;
  }
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) {
    return std::nullopt;
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' &&
             (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) {
    return std::nullopt;
  }

  uint32_t magnitude = 0;
  if (hex) {
    int significant = 0;
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) return std::nullopt;
      // Leading zeros are not counted, so "$00000000FF" passes, while nine digits starting with a
      // nonzero digit fail.
      if (significant > 0 || digit != 0) ++significant;
      if (significant > 8) return std::nullopt;
      magnitude = magnitude * 16 + static_cast<uint32_t>(digit);
    }
    // Eight digits fill all 32 bits: the top bit is the sign, no overflow.
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  }
  // A negative number may reach 2147483648, one more than a positive one.
  const uint32_t limit = negative ? 2147483648u : 2147483647u;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const uint32_t digit = static_cast<uint32_t>(text[i] - '0');
    // Checks magnitude*10+digit <= limit without overflow. For "2147483648", 214748364 >
    // (2147483647-8)/10 = 214748363 rejects it, while "-2147483648" passes against the limit
    // 2147483648.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // Negation is done in unsigned arithmetic: "-2147483648" gives magnitude 2147483648, whose
  // negation converts to INT32_MIN.
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

}  // namespace quillovar
