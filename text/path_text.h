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

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_PATH_TEXT_H_
