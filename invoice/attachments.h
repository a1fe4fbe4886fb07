#ifndef QUILLOVAR_INVOICE_ATTACHMENTS_H_
#define QUILLOVAR_INVOICE_ATTACHMENTS_H_

#include <string>
#include <vector>

#include "invoice/xml_document.h"

namespace quillovar {

// Writes the documents carried in the body's Allegati blocks as files into
// folder (which ends with "/"). The walk starts at the first child named
// Allegati and visits every following sibling; in each block an attachment is
// written when its NomeAttachment came before its Attachment. Names are
// cleaned, get "." and the FormatoAttachment when they have no dot, and get
// " (2)", " (3)" ... before the extension when the run already wrote that
// name. Base64 that cannot be decoded, or an empty Attachment, gives the
// line "L'allegato N non è codificato Base64 correttamente." and no file.
//
// Returns, for each sibling visited in order, the name of the (first) file
// written for it, or an empty name when it wrote none.
//
// Throws Error EFCreateError / EWriteError when a file cannot be written
// (files written before stay whole), and EXMLDocError for a block child that
// holds elements.
std::vector<std::string> ExtractAttachments(const XmlNode& body,
                                            const std::string& folder);

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_ATTACHMENTS_H_
