#include "invoice/invoice.h"

#include <memory>

#include "invoice/attachments.h"
#include "invoice/xml_document.h"
#include "platform/console.h"
#include "platform/files.h"
#include "text/path_text.h"
#include "text/text_helpers.h"

namespace quillovar {
namespace {

// Follows a path of child elements; nullptr as soon as one is missing.
const XmlNode* Descend(const XmlNode* node,
                       std::initializer_list<std::string_view> path) {
  for (std::string_view name : path) {
    if (node == nullptr) return nullptr;
    node = node->Child(name);
  }
  return node;
}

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

// The step up to its first error: fills *step as it goes, so that what was
// computed before an error is still known.
void RunInvoiceStep(const std::string& xml_name, bool rename,
                    std::optional<std::string_view> content,
                    InvoiceStep* step) {
  const std::unique_ptr<XmlDocument> document =
      content ? XmlDocument::Parse(*content) : XmlDocument::LoadFile(xml_name);
  const XmlNode& root = *document->root();
  // Simplified invoices (for small amounts) carry attachments, date and
  // number in the same places; only the supplier is named differently.
  const bool simplified = EqualsIgnoringAsciiCase(
      root.local_name(), "FatturaElettronicaSemplificata");
  if (!simplified &&
      !EqualsIgnoringAsciiCase(root.local_name(), "FatturaElettronica")) {
    WriteLine("Non è una Fattura Elettronica.");
    return;
  }

  std::string supplier;
  if (rename) {
    std::optional<std::string> found = ReadSupplier(root, simplified);
    if (!found) return;
    supplier = std::move(*found);
  }
  const XmlNode* body = root.Child("FatturaElettronicaBody");
  if (body == nullptr) return;
  if (rename) {
    const std::optional<DateAndNumber> found = ReadDateAndNumber(*body);
    if (!found) return;
    step->new_name = NewName(xml_name, " " + CleanFileName(supplier) + " " +
                                           CleanFileName(found->date) + " " +
                                           CleanFileName(found->number));
  }

  const std::string folder(WithoutExtension(step->new_name.value_or(xml_name)));
  if (!IsFolder(folder)) {
    // A failure shows when the first attachment is written.
    CreateFolder(folder);
  }
  step->attachments = ExtractAttachments(*body, folder + "/");
}

}  // namespace

InvoiceStep ProcessInvoice(const std::string& xml_name, bool rename,
                           std::optional<std::string_view> content) {
  InvoiceStep step;
  try {
    RunInvoiceStep(xml_name, rename, content, &step);
  } catch (...) {
    step.error = std::current_exception();
  }
  return step;
}

}  // namespace quillovar
