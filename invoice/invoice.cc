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

// The supplier as the invoice names it: the company name, or surname and
// first name of a person. nullopt when the header lacks them.
std::optional<std::string> ReadSupplier(const XmlNode& root) {
  const XmlNode* anagrafica =
      Descend(&root, {"FatturaElettronicaHeader", "CedentePrestatore",
                      "DatiAnagrafici", "Anagrafica"});
  if (anagrafica == nullptr) return std::nullopt;
  if (const XmlNode* company = anagrafica->Child("Denominazione")) {
    return std::string(company->Value());
  }
  const XmlNode* first_name = anagrafica->Child("Nome");
  if (first_name == nullptr) return std::nullopt;
  const std::string_view nome = first_name->Value();
  const XmlNode* surname = anagrafica->Child("Cognome");
  if (surname == nullptr) return std::nullopt;
  return std::string(surname->Value()) + " " + std::string(nome);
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

// The step up to its first error: fills *step as it goes, so that what was
// computed before an error is still known.
void RunInvoiceStep(const std::string& xml_name, bool rename,
                    std::optional<std::string_view> content,
                    InvoiceStep* step) {
  const std::unique_ptr<XmlDocument> document =
      content ? XmlDocument::Parse(*content) : XmlDocument::LoadFile(xml_name);
  const XmlNode& root = *document->root();
  if (!EqualsIgnoringAsciiCase(root.local_name(), "FatturaElettronica")) {
    WriteLine("Non è una Fattura Elettronica.");
    return;
  }

  std::string supplier;
  if (rename) {
    std::optional<std::string> found = ReadSupplier(root);
    if (!found) return;
    supplier = std::move(*found);
  }
  const XmlNode* body = root.Child("FatturaElettronicaBody");
  if (body == nullptr) return;
  if (rename) {
    const std::optional<DateAndNumber> found = ReadDateAndNumber(*body);
    if (!found) return;
    step->new_name = std::string(WithoutExtension(xml_name)) + " " +
                     CleanFileName(supplier) + " " +
                     CleanFileName(found->date) + " " +
                     CleanFileName(found->number) + ".xml";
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
