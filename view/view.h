// The readable view of an invoice: an HTML page made from the invoice by an
// XSLT 1.0 stylesheet, the program's own or the user's.
//
// The page is made safe for invoices from strangers: the stylesheet reads
// the tree the invoice step built with the program's own strict reader (no
// DTD used, no external entity loaded, internal entities expanded under its
// limits), never a second parse of the file; the transform may read or
// write no file and reach no network; the program's stylesheet writes every
// invoice text as text and links only to the attachments actually written.
// A user's stylesheet is read only from a regular file, and never loads an
// external entity or DTD.
#ifndef QUILLOVAR_VIEW_VIEW_H_
#define QUILLOVAR_VIEW_VIEW_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/invoice.h"
#include "invoice/xml_document.h"

namespace quillovar {

// A file the attachment step wrote for an element of the first body.
struct ViewAttachment {
  // The element's place among the element children of the first body,
  // counted from its first Allegati child (0), in the tree given to
  // RenderView: AttachmentRecord::element_ordinal.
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

// The request for the page of what the invoice step did: the files it wrote
// into its attachment folder, which lies beside the page.
ViewRequest RequestForStep(const InvoiceStep& step,
                           std::string stylesheet_path);

// "x.xml" -> "x.html": the page beside an XML file.
std::string ViewPathFor(std::string_view xml_path);

// The link from the page to an attachment: folder and name percent-encoded
// byte by byte except for letters, digits and "-._~", joined by "/". Such a
// link is always relative, has no scheme and cannot leave the folder.
std::string AttachmentHref(std::string_view folder, std::string_view name);

// Makes the page for the invoice's tree, as the invoice step read it. Time
// and memory for the page's input are linear in the tree. Throws Error
// EViewError with a message for a person when libxslt cannot be loaded, the
// stylesheet is not a regular file, cannot be read, refers to an external
// entity or DTD, or is not XSLT, or the transform fails; EOutOfMemory when
// libxml2 runs out of memory.
std::string RenderView(const XmlDocument& invoice, const ViewRequest& request);

// Renders and writes the page to page_path, whole or not at all. Throws as
// RenderView, and as ThrowFileFailure when the page cannot be written.
void WriteView(const std::string& page_path, const XmlDocument& invoice,
               const ViewRequest& request);

// The stylesheet built into the program.
std::string_view BuiltInStylesheet();

}  // namespace quillovar

#endif  // QUILLOVAR_VIEW_VIEW_H_
