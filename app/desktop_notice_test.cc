#include "app/desktop_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace quillovar {
namespace {

TEST(NotificationBody, ShowsTheTextAsItIs) {
  const struct {
    const char* rule;
    std::string text;
    std::string body;
  } rows[] = {
      {"plain text and line breaks stay", "Errore shell: 2\nLine: 2",
       "Errore shell: 2\nLine: 2"},
      // Servers may read the body as markup.
      {"markup characters become entities", "<a></b> & <i>",
       "&lt;a&gt;&lt;/b&gt; &amp; &lt;i&gt;"},
      // notify-send turns "\n" written as two characters into a line break.
      {"a backslash is doubled", "C:\\nuovo\\fattura.xml",
       "C:\\\\nuovo\\\\fattura.xml"},
      {"UTF-8 stays", "Non \xC3\xA8 \xE2\x82\xAC \xF0\x9F\x93\x84",
       "Non \xC3\xA8 \xE2\x82\xAC \xF0\x9F\x93\x84"},
      // notify-send refuses a body that is not UTF-8.
      {"a Latin-1 byte becomes U+FFFD", "perch\xE8 ok", "perch\xEF\xBF\xBD ok"},
      {"an overlong form is no character", "\xC0\xBC",
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate is no character", "\xED\xA0\x80",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a sequence cut short at the end", "a\xE2\x82",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(NotificationBody(row.text), row.body);
  }
}

}  // namespace
}  // namespace quillovar
