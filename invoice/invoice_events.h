// What the invoice step has to say while it runs. The step never prints: it
// reports to an InvoiceEvents that its caller injects, at the moment the
// event happens (between the files it writes), and the caller decides what a
// person or a script sees. An event may throw: the step then ends with that
// error as with any other of its own.
#ifndef QUILLOVAR_INVOICE_INVOICE_EVENTS_H_
#define QUILLOVAR_INVOICE_INVOICE_EVENTS_H_

namespace quillovar {

class InvoiceEvents {
 public:
  virtual ~InvoiceEvents() = default;

  // The document's root is neither FatturaElettronica nor
  // FatturaElettronicaSemplificata; the step ends after this.
  virtual void NotAnInvoice() = 0;

  // The Attachment of Allegati block block_number (1 for the first block,
  // counting every node the walk visits) is not Base64 that decodes, or is
  // empty: no file was written for it. Files of earlier blocks are written,
  // those of later blocks not yet.
  virtual void AttachmentNotDecoded(int block_number) = 0;
};

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_INVOICE_EVENTS_H_
