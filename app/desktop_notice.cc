#include "app/desktop_notice.h"

#include <unistd.h>

#include "platform/spawn.h"

namespace quillovar {
namespace {

bool& NotifyOn() {
  static bool on = false;
  return on;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of text, or 0: no
// overlong forms, no surrogates, nothing past U+10FFFF.
size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

void NotifyFailuresOnDesktop(bool open) {
  NotifyOn() = open && isatty(STDERR_FILENO) != 1;
}

void NotifyFailure(std::string_view text) {
  if (!NotifyOn()) {
    return;
  }
  // The body comes last, after "--": a text starting with "-" is no option.
  SpawnDetached({"notify-send", "--app-name=Quillovar", "--icon=quillovar",
                 "--", "Quillovar: operazione non riuscita",
                 NotificationBody(text)});
}

std::string NotificationBody(std::string_view text) {
  std::string body;
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      body += kReplacement;
      text.remove_prefix(1);
      continue;
    }
    switch (text[0]) {
      case '&':
        body += "&amp;";
        break;
      case '<':
        body += "&lt;";
        break;
      case '>':
        body += "&gt;";
        break;
      case '\\':
        body += "\\\\";
        break;
      default:
        body.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return body;
}

}  // namespace quillovar
