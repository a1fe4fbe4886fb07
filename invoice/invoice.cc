#include "invoice/invoice.h"

#include <memory>
#include <utility>

#include "invoice/xml_document.h"
#include "platform/files.h"
#include "text/path_text.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

// The supplier's names: the company name, or surname and first name of a
// person, as children of one element. nullopt when they are missing.
std::optional<std::string> ReadNames(const XmlNode* names) {
  if (names == nullptr) return std::nullopt;
  if (const XmlNode* company = names->Child("Denominazione")) {
    return std::string(company->Value());
  }
  const XmlNode* first_name = names->Child("Nome");
  if (first_name == nullptr) return std::nullopt;
  const std::string_view nome = first_name->Value();
  const XmlNode* surname = names->Child("Cognome");
  if (surname == nullptr) return std::nullopt;
  return std::string(surname->Value()) + " " + std::string(nome);
}

// The supplier as the invoice names it. A simplified invoice has the names
// straight under CedentePrestatore.
std::optional<std::string> ReadSupplier(const XmlNode& root, bool simplified) {
  const XmlNode* supplier =
      Descend(&root, {"FatturaElettronicaHeader", "CedentePrestatore"});
  return ReadNames(simplified
                       ? supplier
                       : Descend(supplier, {"DatiAnagrafici", "Anagrafica"}));
}

struct DateAndNumber {
  std::string date;
  std::string number;
};

std::optional<DateAndNumber> ReadDateAndNumber(const XmlNode& body) {
  const XmlNode* document =
      Descend(&body, {"DatiGenerali", "DatiGeneraliDocumento"});
  if (document == nullptr) return std::nullopt;
  const XmlNode* date = document->Child("Data");
  if (date == nullptr) return std::nullopt;
  DateAndNumber result{std::string(date->Value()), {}};
  const XmlNode* number = document->Child("Numero");
  if (number == nullptr) return std::nullopt;
  result.number = number->Value();
  return result;
}

// The name after supplier, date and number (in suffix). A name that already
// ends with them, renamed by an earlier run, is kept: running twice changes
// nothing.
std::string NewName(const std::string& xml_name, const std::string& suffix) {
  const std::string_view stem = WithoutExtension(xml_name);
  if (stem.ends_with(suffix)) return xml_name;
  return std::string(stem) + suffix + ".xml";
}

InvoiceKind KindOf(const XmlNode& root) {
  if (EqualsIgnoringAsciiCase(root.local_name(), "FatturaElettronica")) {
    return InvoiceKind::kOrdinary;
  }
  // Simplified invoices (for small amounts) carry attachments, date and
  // number in the same places; only the supplier is named differently.
  if (EqualsIgnoringAsciiCase(root.local_name(),
                              "FatturaElettronicaSemplificata")) {
    return InvoiceKind::kSimplified;
  }
  return InvoiceKind::kNotAnInvoice;
}

// The step up to its first error: fills *step as it goes, so that what was
// learnt before an error is still known.
void RunInvoiceStep(const XmlNode& root, const std::string& xml_name,
                    const InvoiceOptions& options, InvoiceEvents& events,
                    InvoiceStep* step) {
  const InvoiceKind kind = KindOf(root);
  step->kind = kind;
  if (kind == InvoiceKind::kNotAnInvoice) {
    events.NotAnInvoice();
    return;
  }
  if (options.read_summary) {
    step->summary = ReadInvoiceSummary(root, kind);
  }

  const bool simplified = kind == InvoiceKind::kSimplified;
  std::string supplier;
  if (options.rename) {
    std::optional<std::string> found = ReadSupplier(root, simplified);
    if (!found) return;
    supplier = std::move(*found);
  }
  const XmlNode* body = root.Child("FatturaElettronicaBody");
  if (body == nullptr) return;
  if (options.rename) {
    const std::optional<DateAndNumber> found = ReadDateAndNumber(*body);
    if (!found) return;
    step->new_name = NewName(xml_name, " " + CleanFileName(supplier) + " " +
                                           CleanFileName(found->date) + " " +
                                           CleanFileName(found->number));
  }

  step->attachment_folder = WithoutExtension(step->new_name.value_or(xml_name));
  const std::string& folder = step->attachment_folder;
  if (!IsFolder(folder)) {
    // A failure shows when the first attachment is written.
    CreateFolder(folder);
  }
  ExtractAttachments(*body, folder + "/", events, &step->attachments);
}

}  // namespace

InvoiceStep ProcessInvoice(const std::string& xml_name,
                           const InvoiceOptions& options, InvoiceEvents& events,
                           std::optional<FileBytes> content) {
  InvoiceStep step;
  try {
    std::unique_ptr<XmlDocument> document =
        content ? XmlDocument::Parse(content->view())
                : XmlDocument::LoadFile(xml_name);
    RunInvoiceStep(*document->root(), xml_name, options, events, &step);
    // The bytes keep their place when they move, so the tree's views stay.
    if (!content) step.xml_bytes = document->TakeInput();
    if (options.keep_document) step.document = std::move(document);
  } catch (...) {
    step.error = std::current_exception();
  }
  // Unless kept, the document that pointed into content is gone.
  if (content) step.xml_bytes = std::move(*content);
  return step;
}

}  // namespace quillovar
