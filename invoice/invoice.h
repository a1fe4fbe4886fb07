#ifndef QUILLOVAR_INVOICE_INVOICE_H_
#define QUILLOVAR_INVOICE_INVOICE_H_

#include <optional>
#include <string>
#include <string_view>

namespace quillovar {

// The invoice step. Loads the XML file *file_name (or parses content, when
// the caller already holds the file's bytes), checks that the root is a
// FatturaElettronica (else writes "Non è una Fattura Elettronica." and
// returns), creates the attachment folder named after the file and writes the
// attachments of the first body into it.
//
// With rinomina, it also reads the supplier, date and number, sets
// *previous_name to the current name and *file_name to
// "<name without extension> <supplier> <date> <number>.xml", names the folder
// after that, and renames the file once the document is released. The rename
// is attempted whenever the step returns, and after an error that came once
// the new name was computed; if it fails the line "Errore durante il cambio
// di nome: <errno>" is written and the run ends with code 7.
//
// Throws Error (EDOMParseError, EVariantTypeCastError, EXMLDocError,
// EFCreateError, EWriteError) after the closing step has run.
void ProcessInvoice(std::string* file_name, std::string* previous_name,
                    bool rinomina,
                    std::optional<std::string_view> content = std::nullopt);

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_INVOICE_H_
