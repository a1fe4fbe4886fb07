/*
 * Splits a path text at its last "/" and at the last "." of the name part, and on those splits
 * builds the names an envelope unwraps into. Trailing ".p7m" extensions are stripped in any letter
 * case.
 */
#include "text/path_text.h"

#include "text/text_helpers.h"

namespace quillovar {

std::string_view FolderPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  // The slash stays in the folder part, so NamePart is simply the rest of the text.
  return slash == std::string_view::npos ? std::string_view()
                                         : path.substr(0, slash + 1);
}

std::string_view NamePart(std::string_view path) {
  return path.substr(FolderPart(path).size());
}

std::string_view Extension(std::string_view path) {
  const std::string_view name = NamePart(path);
  const size_t dot = name.rfind('.');
  // A dot at the start of the name counts, so ".hidden" is all extension.
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string_view WithoutExtension(std::string_view path) {
  return path.substr(0, path.size() - Extension(path).size());
}

bool HasUsableStem(std::string_view path) {
  // For "sub/..xml", the extension ".xml" leaves the stem ".", which is refused.
  const std::string_view stem = WithoutExtension(NamePart(path));
  return !stem.empty() && stem != "." && stem != "..";
}

namespace {

std::string_view WithoutEveryP7m(std::string_view name) {
  // The loop stops at the first other extension, or when the name has no extension left (".p7m"
  // becomes "").
  while (EqualsIgnoringAsciiCase(Extension(name), ".p7m")) {
    name = WithoutExtension(name);
  }
  return name;
}

}  // namespace

std::string SignedDocumentName(std::string_view envelope) {
  const std::string_view name = WithoutEveryP7m(envelope);
  if (EqualsIgnoringAsciiCase(Extension(name), ".xml")) {
    // An empty result tells the caller that the content is named by XmlNameOfEnvelope.
    return std::string();
  }
  return std::string(name);
}

std::string XmlNameOfEnvelope(std::string_view envelope) {
  std::string xml(WithoutEveryP7m(envelope));
  // "x.txt.p7m" leaves "x.txt", whose extension ".txt" is kept and gets ".xml" added.
  if (!EqualsIgnoringAsciiCase(Extension(xml), ".xml")) {
    xml += ".xml";
  }
  return xml;
}

}  // namespace quillovar
