// A canonical text of a parse result, to compare two parses of one input.
#ifndef QUILLOVAR_INVOICE_XML_TESTING_H_
#define QUILLOVAR_INVOICE_XML_TESTING_H_

#include <string>
#include <string_view>

#include "invoice/xml_document.h"
#include "text/base64_testing.h"
#include "text/error.h"

namespace quillovar {

inline void DumpNode(const XmlNode& node, std::string* out) {
  static const char* const kKinds[] = {"E", "T", "C", "M", "P"};
  out->append(kKinds[static_cast<int>(node.kind())]);
  out->append("[").append(node.local_name()).append("|");
  if (const XmlNamespace* ns = node.name_space()) {
    out->append("{").append(ns->uri).append(" ").append(ns->prefix).append("}");
  }
  for (const XmlNamespaceDeclaration* d = node.first_declaration();
       d != nullptr; d = d->next) {
    out->append(" xmlns:").append(d->binding->prefix).append("=");
    out->append(d->binding->uri);
  }
  for (const XmlAttribute* a = node.first_attribute(); a != nullptr;
       a = a->next) {
    out->append(" @");
    if (a->name_space != nullptr) {
      out->append("{").append(a->name_space->uri).append(" ");
      out->append(a->name_space->prefix).append("}");
    }
    out->append(a->local_name).append("=").append(a->value);
  }
  out->append("|").append(node.text()).append("|");
  if (node.is_element()) {
    try {
      // The raw value may keep CR LF, but must strip to the same text.
      out->append(node.ValueOrEmpty());
      if (testing::StripBlanks(node.RawValueOrEmpty()) !=
          testing::StripBlanks(node.ValueOrEmpty())) {
        out->append("<raw value differs>");
      }
    } catch (const Error& e) {
      out->append(e.kind());
    }
  }
  for (const XmlNode* c = node.first_child(); c != nullptr;
       c = c->next_sibling()) {
    DumpNode(*c, out);
  }
  out->append("]");
}

// The tree, every text and value in it, or the error the parse ended with.
inline std::string DumpParse(std::string_view bytes, bool shorten_bulk_text) {
  std::string out;
  try {
    const auto document = XmlDocument::Parse(bytes, shorten_bulk_text);
    DumpNode(*document->root(), &out);
  } catch (const Error& e) {
    out = e.kind() + ": " + e.message();
  }
  return out;
}

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_XML_TESTING_H_
