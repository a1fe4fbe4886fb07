#ifndef QUILLOVAR_INVOICE_INVOICE_H_
#define QUILLOVAR_INVOICE_INVOICE_H_

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "invoice/attachments.h"
#include "invoice/invoice_events.h"
#include "invoice/summary.h"
#include "invoice/xml_document.h"
#include "platform/file_bytes.h"

namespace quillovar {

struct InvoiceOptions {
  // Read the supplier, date and number for the new name.
  bool rename = false;
  // Read the summary of what the invoice says; a run that does not ask for
  // it does none of that work.
  bool read_summary = false;
  // Hand the parsed document back in InvoiceStep::document, for the view.
  bool keep_document = false;
};

// What the invoice step did, and how it ended.
struct InvoiceStep {
  // What the root says the document is; nullopt when it could not be read.
  std::optional<InvoiceKind> kind;
  // With renaming on: "<name without extension> <supplier> <date>
  // <number>.xml", once the step got as far as reading them, or the name as
  // it stands when it already ends with those (renamed before). The file
  // itself is not renamed here.
  std::optional<std::string> new_name;
  // The attachment folder: the new name, or xml_name, without its
  // extension. Empty when the step ended before it got that far.
  std::string attachment_folder;
  // Every Attachment of the first body's Allegati blocks (and every block
  // without one), in the order met; see ExtractAttachments.
  std::vector<AttachmentRecord> attachments;
  // With read_summary, for a document that is an invoice.
  std::optional<InvoiceSummary> summary;
  // The bytes the step parsed (read from xml_name, or the content given),
  // handed back so that nobody needs to read the XML file again. After an
  // error only the content given is kept.
  FileBytes xml_bytes;
  // With keep_document, once the step ended without an error: the document
  // the step read, whose texts lie in xml_bytes. Declared after xml_bytes,
  // so that it goes first.
  std::unique_ptr<const XmlDocument> document;
  // The Error that ended the step, if one did. Files written before it stay
  // whole, and what was learnt before it is filled in above.
  std::exception_ptr error;
};

// The invoice step. Loads the XML file xml_name (or parses content, when the
// caller already holds the file's bytes; the step takes them over), checks that
// the root is a FatturaElettronica or a FatturaElettronicaSemplificata (else
// reports NotAnInvoice to events and returns), with rename reads the supplier,
// date and number for the new name, creates the attachment folder and writes
// the attachments of the first body into it, reporting those it cannot decode
// to events as it meets them. It returns early, without an error, when the
// invoice lacks an element it looks for.
//
// Never throws: an error that ends the step (Error EDOMParseError,
// EVariantTypeCastError, EXMLDocError, EFCreateError, EWriteError, whatever
// events throw, or std::bad_alloc) is returned in error, so that the caller
// can still rename the file first.
InvoiceStep ProcessInvoice(const std::string& xml_name,
                           const InvoiceOptions& options, InvoiceEvents& events,
                           std::optional<FileBytes> content = std::nullopt);

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_INVOICE_H_
