// The line of a document that a parse error names, for the error report,
// which is UTF-8 whatever the document's encoding.
#ifndef QUILLOVAR_INVOICE_SOURCE_LINE_H_
#define QUILLOVAR_INVOICE_SOURCE_LINE_H_

#include <string>
#include <string_view>

namespace quillovar {

// The first 40 characters of line number line (from 1) of source, in UTF-8.
// Lines end at CR, LF or CR LF, as the parser counts them. The encoding is
// the one a byte order mark, or UTF-16 without one, shows; else declared
// (the XML declaration's, empty when there was none); else UTF-8. Bytes that
// do not convert become U+FFFD, so the result is always valid UTF-8, and so
// do the control characters a terminal would act on (C0 but tab, DEL, C1).
std::string SourceLine(std::string_view source, std::string_view declared,
                       unsigned long line);

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_SOURCE_LINE_H_
