// The view over an invoice given as XML text, as the program makes it: the
// invoice step's reader builds the tree, and the view reads that tree.
#ifndef QUILLOVAR_VIEW_VIEW_TESTING_H_
#define QUILLOVAR_VIEW_VIEW_TESTING_H_

#include <string>
#include <string_view>

#include "invoice/xml_document.h"
#include "view/view.h"

namespace quillovar {

// Throws Error EDOMParseError for XML that the invoice step would refuse.
inline std::string RenderXml(std::string_view xml, const ViewRequest& request) {
  const auto document = XmlDocument::Parse(xml);
  return RenderView(*document, request);
}

inline void WriteViewOfXml(const std::string& page_path, std::string_view xml,
                           const ViewRequest& request) {
  const auto document = XmlDocument::Parse(xml);
  WriteView(page_path, *document, request);
}

}  // namespace quillovar

#endif  // QUILLOVAR_VIEW_VIEW_TESTING_H_
