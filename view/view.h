// The readable view of an invoice: an HTML page made from the invoice XML by
// an XSLT 1.0 stylesheet, the program's own or the user's.
//
// The page is made safe for invoices from strangers: the XML is parsed with
// no network, no DTD loading and no entity substitution (an invoice that
// declares entities gets no view); the transform may read or write no file
// and reach no network; the program's stylesheet writes every invoice text
// as text and links only to the attachments actually written.
#ifndef QUILLOVAR_VIEW_VIEW_H_
#define QUILLOVAR_VIEW_VIEW_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillovar {

// A file the attachment step wrote for an element of the first body.
struct ViewAttachment {
  // The element's place among the element children of the first body,
  // counted from its first Allegati child (0). Counting elements only, and
  // no text, comments or CDATA, finds the same element in every parser's
  // tree of the document.
  size_t element_ordinal = 0;
  // The file's name in the attachment folder.
  std::string file_name;
};

struct ViewRequest {
  // Empty: the stylesheet built into the program. Otherwise the path of a
  // stylesheet file to use instead.
  std::string stylesheet_path;
  // The attachment folder's name, as seen from the page's folder (the page
  // lies beside the XML file, so this is a name without "/").
  std::string attachment_folder;
  // The files written, in the order written. Each Allegati block of the
  // first body links to the first file written for its element; a block
  // with none gets no link.
  std::vector<ViewAttachment> attachment_files;
};

// "x.xml" -> "x.html": the page beside an XML file.
std::string ViewPathFor(std::string_view xml_path);

// The link from the page to an attachment: folder and name percent-encoded
// byte by byte except for letters, digits and "-._~", joined by "/". Such a
// link is always relative, has no scheme and cannot leave the folder.
std::string AttachmentHref(std::string_view folder, std::string_view name);

// Makes the page for the invoice XML. Throws Error EViewError with a message
// for a person when libxslt cannot be loaded, the stylesheet cannot be read
// or is not XSLT, the invoice cannot be read by libxml2, or the transform
// fails.
std::string RenderView(std::string_view invoice_xml,
                       const ViewRequest& request);

// Renders and writes the page to page_path, whole or not at all. Throws as
// RenderView, and as ThrowFileFailure when the page cannot be written.
void WriteView(const std::string& page_path, std::string_view invoice_xml,
               const ViewRequest& request);

// The stylesheet built into the program.
std::string_view BuiltInStylesheet();

}  // namespace quillovar

#endif  // QUILLOVAR_VIEW_VIEW_H_
