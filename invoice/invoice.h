#ifndef QUILLOVAR_INVOICE_INVOICE_H_
#define QUILLOVAR_INVOICE_INVOICE_H_

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillovar {

// What the invoice step did, and how it ended.
struct InvoiceStep {
  // With renaming on: "<name without extension> <supplier> <date>
  // <number>.xml", once the step got as far as reading them, or the name as
  // it stands when it already ends with those (renamed before). The file
  // itself is not renamed here.
  std::optional<std::string> new_name;
  // For each Allegati block of the first body, in order: the name of the
  // file written for it into the attachment folder, or empty for none.
  std::vector<std::string> attachments;
  // The Error that ended the step, if one did. Files written before it stay
  // whole.
  std::exception_ptr error;
};

// The invoice step. Loads the XML file xml_name (or parses content, when the
// caller already holds the file's bytes), checks that the root is a
// FatturaElettronica or a FatturaElettronicaSemplificata (else writes "Non è
// una Fattura Elettronica." and returns), with rename reads the supplier, date
// and number for the new name, creates the attachment folder (named after the
// new name, or after xml_name) and writes the attachments of the first body
// into it. It returns early, without an error, when the invoice lacks an
// element it looks for.
//
// Never throws: an error that ends the step (Error EDOMParseError,
// EVariantTypeCastError, EXMLDocError, EFCreateError, EWriteError, or
// std::bad_alloc) is returned in error, so that the caller can still rename
// the file first.
InvoiceStep ProcessInvoice(
    const std::string& xml_name, bool rename,
    std::optional<std::string_view> content = std::nullopt);

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_INVOICE_H_
