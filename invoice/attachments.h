#ifndef QUILLOVAR_INVOICE_ATTACHMENTS_H_
#define QUILLOVAR_INVOICE_ATTACHMENTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "invoice/invoice_events.h"
#include "invoice/xml_document.h"

namespace quillovar {

// What became of one Attachment of an Allegati block.
enum class AttachmentOutcome {
  kWritten,    // file_name was written
  kNotBase64,  // not Base64 that decodes, or empty: reported, no file
  kNoName,     // no NomeAttachment (or an empty one) came before it: no file
  kNoContent,  // the block holds no Attachment at all: no file
};

// One Attachment met in the walk, or one element block without any, with
// the block it belongs to. Texts are as the invoice writes them (UTF-8).
struct AttachmentRecord {
  // The block's number in "L'allegato N ...": 1 for the first Allegati,
  // counting every node the walk visits (comments, text and CDATA too).
  int block_number = 0;
  // The block's place among the element siblings visited, 0 for the first
  // Allegati. Unlike block_number it does not depend on how a parser splits
  // or merges text and CDATA, so another parser's tree of the same document
  // finds the same element by it.
  size_t element_ordinal = 0;
  // NomeAttachment, FormatoAttachment and DescrizioneAttachment (its text
  // joined, "" when it holds elements) as given in the block after its
  // previous Attachment; "" when not given there. A file without a dot in
  // its name still takes the block's last format before it.
  std::string name;
  std::string format;
  std::string description;
  AttachmentOutcome outcome = AttachmentOutcome::kNoContent;
  std::string file_name;  // in the folder; empty unless written
  uint64_t size = 0;      // bytes written
};

// Writes the documents carried in the body's Allegati blocks as files into
// folder (which ends with "/"). The walk starts at the first child named
// Allegati and visits every following sibling; in each block an attachment is
// written when its NomeAttachment came before its Attachment. Names are
// cleaned, get "." and the FormatoAttachment when they have no dot, and get
// " (2)", " (3)" ... before the extension when the run already wrote that
// name. Base64 that cannot be decoded, or an empty Attachment, is reported to
// events (AttachmentNotDecoded) when it is met, and gives no file.
//
// Appends to *records, in the order met, one record for every Attachment
// child of a visited element and one for each visited element that has none.
// Records go in as the walk goes, so that those of blocks handled before an
// error stay known.
//
// Throws Error EFCreateError / EWriteError when a file cannot be written
// (files written before stay whole), EXMLDocError for a NomeAttachment,
// FormatoAttachment or Attachment that holds elements, and whatever events
// throw.
void ExtractAttachments(const XmlNode& body, const std::string& folder,
                        InvoiceEvents& events,
                        std::vector<AttachmentRecord>* records);

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_ATTACHMENTS_H_
