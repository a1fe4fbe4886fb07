// The document a stylesheet reads, made from the invoice's own tree.
//
// The invoice step has already parsed the invoice with the program's strict
// reader (entities expanded under its limits, every encoding converted to
// UTF-8, no DTD used), so the view does not parse it again: it copies the
// tree into libxml2's nodes, in time and memory linear in the tree.
#ifndef QUILLOVAR_VIEW_VIEW_INPUT_H_
#define QUILLOVAR_VIEW_VIEW_INPUT_H_

#include "invoice/xml_document.h"
#include "view/xslt_api.h"

namespace quillovar {

enum class AttachmentText {
  kKept,
  // Each Attachment of an Allegati block is an empty element: its Base64
  // text is most of a large invoice, and the program's stylesheet never
  // shows it.
  kLeftOut,
};

// The libxml2 document of the invoice: every element with its namespace,
// prefix, attributes and namespace declarations, every text (CDATA as plain
// text, adjacent texts as one), comment and processing instruction, in
// document order. Text made only of white space is not in the tree, so it
// is not here either. Throws Error EOutOfMemory when libxml2 runs out of
// memory, and EViewError for a text longer than libxml2 takes (2 GB) or for
// elements nested more than 256 deep, which a stylesheet could not walk.
XsltPtr<xmlDoc> BuildViewInput(const XsltApi& api, const XmlDocument& invoice,
                               AttachmentText attachments);

}  // namespace quillovar

#endif  // QUILLOVAR_VIEW_VIEW_INPUT_H_
