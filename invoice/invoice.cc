#include "invoice/invoice.h"

#include <cerrno>
#include <cstdio>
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

// Everything but the closing rename. Sets *name_computed once *file_name
// holds the new name, so that the caller knows whether renaming is due.
void RunInvoiceStep(std::string* file_name, std::string* previous_name,
                    bool rinomina, std::optional<std::string_view> content,
                    bool* name_computed) {
  const std::unique_ptr<XmlDocument> document =
      content ? XmlDocument::Parse(*content) : XmlDocument::LoadFile(*file_name);
  const XmlNode& root = *document->root();
  if (!EqualsIgnoringAsciiCase(root.local_name(), "FatturaElettronica")) {
    WriteLine("Non è una Fattura Elettronica.");
    return;
  }

  std::string supplier;
  if (rinomina) {
    std::optional<std::string> found = ReadSupplier(root);
    if (!found) return;
    supplier = std::move(*found);
  }
  const XmlNode* body = root.Child("FatturaElettronicaBody");
  if (body == nullptr) return;
  if (rinomina) {
    const std::optional<DateAndNumber> found = ReadDateAndNumber(*body);
    if (!found) return;
    *previous_name = *file_name;
    *file_name = std::string(WithoutExtension(*file_name)) + " " +
                 CleanFileName(supplier) + " " + CleanFileName(found->date) +
                 " " + CleanFileName(found->number) + ".xml";
    *name_computed = true;
  }

  const std::string folder(WithoutExtension(*file_name));
  if (!IsFolder(folder)) {
    // A failure shows when the first attachment is written.
    CreateFolder(folder);
  }
  ExtractAttachments(*body, folder + "/");
}

void RenameInvoiceFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    WriteLine("Errore durante il cambio di nome: " + std::to_string(errno));
    EndRun(7);
  }
}

}  // namespace

void ProcessInvoice(std::string* file_name, std::string* previous_name,
                    bool rinomina, std::optional<std::string_view> content) {
  bool name_computed = false;
  try {
    RunInvoiceStep(file_name, previous_name, rinomina, content, &name_computed);
  } catch (...) {
    // An error before the new name was known leaves nothing to rename: the
    // error itself is what the user needs to see.
    if (rinomina && name_computed) {
      RenameInvoiceFile(*previous_name, *file_name);
    }
    throw;
  }
  // A step that returned early still attempts the rename, which then fails
  // on the stale names and tells the user nothing was renamed.
  if (rinomina) {
    RenameInvoiceFile(*previous_name, *file_name);
  }
}

}  // namespace quillovar
