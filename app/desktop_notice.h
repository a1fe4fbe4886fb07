// Telling a person at the desktop that a run failed.
//
// A run the desktop starts (a double-click runs "quillovar /v /a FILE") has
// no terminal: its message lines and error report reach nobody. Such a run
// also tells a failure through a desktop notification, with notify-send
// (Debian's libnotify-bin). A run whose standard error is a terminal, or
// that opens nothing, is a person at a shell or a script: it gets exactly
// its message lines and report, and nothing else.
#ifndef QUILLOVAR_APP_DESKTOP_NOTICE_H_
#define QUILLOVAR_APP_DESKTOP_NOTICE_H_

#include <string>
#include <string_view>

namespace quillovar {

// Decides whether failures are told on the desktop: when open (/a, or Apre
// once the settings are read) is on and standard error is not a terminal.
// Called again when the settings change open.
void NotifyFailuresOnDesktop(bool open);

// When NotifyFailuresOnDesktop said so, starts notify-send with text (a
// message line, or an error report's kind and message) as the body,
// directly (never through a shell) and without waiting for it. Without
// notify-send on PATH nothing happens; nothing here fails the run.
void NotifyFailure(std::string_view text);

// text as notify-send's body must be given to show as it is: "&", "<" and
// ">" as markup entities (servers may read the body as markup), each "\"
// doubled (notify-send reads C escapes in the body), and every byte that
// is not part of valid UTF-8 as U+FFFD (notify-send refuses such a body).
std::string NotificationBody(std::string_view text);

}  // namespace quillovar

#endif  // QUILLOVAR_APP_DESKTOP_NOTICE_H_
