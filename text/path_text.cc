#include "text/path_text.h"

#include "text/text_helpers.h"

namespace quillovar {

std::string_view FolderPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view()
                                         : path.substr(0, slash + 1);
}

std::string_view NamePart(std::string_view path) {
  return path.substr(FolderPart(path).size());
}

std::string_view Extension(std::string_view path) {
  const std::string_view name = NamePart(path);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string_view WithoutExtension(std::string_view path) {
  return path.substr(0, path.size() - Extension(path).size());
}

bool HasUsableStem(std::string_view path) {
  const std::string_view stem = WithoutExtension(NamePart(path));
  return !stem.empty() && stem != "." && stem != "..";
}

std::string XmlNameOfEnvelope(std::string_view envelope) {
  std::string_view name = envelope;
  while (EqualsIgnoringAsciiCase(Extension(name), ".p7m")) {
    name = WithoutExtension(name);
  }
  std::string xml(name);
  if (!EqualsIgnoringAsciiCase(Extension(xml), ".xml")) {
    xml += ".xml";
  }
  return xml;
}

}  // namespace quillovar
