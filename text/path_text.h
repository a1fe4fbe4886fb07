// Path texts as the run sees them: "/" separates folders, the folder part of
// a name is the text up to and including its last "/", and the extension is
// the text from the last "." of the name part on (empty when there is none).
// These work on the text only; nothing touches the file system.
#ifndef QUILLOVAR_TEXT_PATH_TEXT_H_
#define QUILLOVAR_TEXT_PATH_TEXT_H_

#include <string>
#include <string_view>

namespace quillovar {

std::string_view FolderPart(std::string_view path);  // "a/b.xml" -> "a/"
std::string_view NamePart(std::string_view path);    // "a/b.xml" -> "b.xml"
std::string_view Extension(std::string_view path);   // "x.xml.p7m" -> ".p7m"
std::string_view WithoutExtension(std::string_view path);  // -> "x.xml"

// True when the name part of path, without its extension, is neither empty
// nor "." nor "..": only then does the name give an attachment folder of its
// own beside the file (".xml" would give "/", "..xml" the file's own folder).
bool HasUsableStem(std::string_view path);

// The XML file an envelope is unwrapped into: the envelope's name without
// every trailing ".p7m" (an invoice signed twice is "x.xml.p7m.p7m"), with
// ".xml" added when that leaves another extension or none, so that x.p7m
// gives x.xml and its attachment folder x does not clash with it. Letter
// case is ignored in both extensions.
std::string XmlNameOfEnvelope(std::string_view envelope);

// The name a signed document of another kind is written under: the
// envelope's name without every trailing ".p7m" (contratto.pdf.p7m gives
// contratto.pdf, x.p7m gives x). Empty when that name ends in ".xml" (any
// letter case): such an envelope holds an invoice whatever its content,
// and its content goes to XmlNameOfEnvelope.
std::string SignedDocumentName(std::string_view envelope);

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_PATH_TEXT_H_
