/*
 * Turns a parsed invoice tree into an InvoiceSummary by following fixed element paths and reading
 * each endpoint as optional text. ReadInvoiceSummary takes the transmission data and both parties
 * from the header, choosing the party layout by kind. It then hands each FatturaElettronicaBody to
 * ReadBody, which reads the document data, the amounts and the payments. Repeated elements are
 * visited through ForEachChild in document order, so every vector keeps the invoice's order.
 */
#include "invoice/summary.h"

#include <initializer_list>
#include <string_view>

#include "invoice/xml_document.h"

namespace quillovar {
namespace {

// The text at path below parent; nullopt when an element on the way is
// missing or the last one holds elements.
OptionalText Read(const XmlNode* parent,
                  std::initializer_list<std::string_view> path) {
  // An empty element yields an empty string, not nullopt, so an empty CodiceFiscale stays distinct
  // from a missing one.
  const XmlNode* element = Descend(parent, path);
  if (element == nullptr) return std::nullopt;
  return element->JoinedText();
}

// Calls visit for every child element of parent named name, in order.
template <typename Visit>
void ForEachChild(const XmlNode* parent, std::string_view name, Visit visit) {
  // A null parent visits nothing, so callers pass Descend's result without checking it.
  if (parent == nullptr) return;
  for (const XmlNode* child = parent->first_child(); child != nullptr;
       child = child->next_sibling()) {
    // Only direct children are matched; text and comment nodes are skipped by is_element.
    if (child->is_element() && child->local_name() == name) visit(*child);
  }
}

// A party whose IdFiscaleIVA and CodiceFiscale lie under ids, and its names
// under names.
PartySummary ReadParty(const XmlNode* ids, const XmlNode* names) {
  // ids and names may be the same node, as they are for a simplified supplier.
  PartySummary party;
  party.company_name = Read(names, {"Denominazione"});
  party.first_name = Read(names, {"Nome"});
  party.last_name = Read(names, {"Cognome"});
  party.vat_country = Read(ids, {"IdFiscaleIVA", "IdPaese"});
  party.vat_number = Read(ids, {"IdFiscaleIVA", "IdCodice"});
  party.tax_code = Read(ids, {"CodiceFiscale"});
  return party;
}

// An ordinary invoice keeps both parties' data under DatiAnagrafici.
PartySummary ReadOrdinaryParty(const XmlNode* party) {
  // Identifiers sit straight under DatiAnagrafici; names sit one level lower, under Anagrafica.
  const XmlNode* data = Descend(party, {"DatiAnagrafici"});
  return ReadParty(data, Descend(data, {"Anagrafica"}));
}

PaymentTerms ReadPayment(const XmlNode& payment) {
  PaymentTerms terms;
  terms.conditions = Read(&payment, {"CondizioniPagamento"});
  ForEachChild(&payment, "DettaglioPagamento", [&](const XmlNode& detail) {
    // Braced initialisers are positional: this order must match PaymentDetail's members (method,
    // due date, amount, IBAN), or values land in the wrong fields.
    terms.details.push_back({Read(&detail, {"ModalitaPagamento"}),
                             Read(&detail, {"DataScadenzaPagamento"}),
                             Read(&detail, {"ImportoPagamento"}),
                             Read(&detail, {"IBAN"})});
  });
  return terms;
}

// The amounts: a simplified invoice gives each good or service with its
// tax, an ordinary one sums them up per rate in DatiRiepilogo.
void ReadAmounts(const XmlNode& body, InvoiceKind kind, BodySummary* out) {
  ForEachChild(&body, "DatiBeniServizi", [&](const XmlNode& goods) {
    // A simplified body yields one SimplifiedLine per DatiBeniServizi and never looks at
    // DatiRiepilogo; an ordinary one yields one VatSummary per DatiRiepilogo inside it.
    if (kind == InvoiceKind::kSimplified) {
      out->simplified_lines.push_back({Read(&goods, {"Importo"}),
                                       Read(&goods, {"DatiIVA", "Imposta"}),
                                       Read(&goods, {"DatiIVA", "Aliquota"})});
      return;
    }
    ForEachChild(&goods, "DatiRiepilogo", [&](const XmlNode& summary) {
      out->vat_summaries.push_back(
          {Read(&summary, {"ImponibileImporto"}), Read(&summary, {"Imposta"})});
    });
  });
}

BodySummary ReadBody(const XmlNode& body, InvoiceKind kind) {
  BodySummary out;
  const XmlNode* document =
      Descend(&body, {"DatiGenerali", "DatiGeneraliDocumento"});
  out.document_type = Read(document, {"TipoDocumento"});
  out.number = Read(document, {"Numero"});
  out.date = Read(document, {"Data"});
  out.currency = Read(document, {"Divisa"});
  out.total = Read(document, {"ImportoTotaleDocumento"});
  ReadAmounts(body, kind, &out);
  ForEachChild(&body, "DatiPagamento", [&](const XmlNode& payment) {
    out.payments.push_back(ReadPayment(payment));
  });
  return out;
}

}  // namespace

// With company Rossi Srl, the company wins whatever the names. With Nome Mario and Cognome
// Bianchi, the result is "Bianchi Mario". With neither name, the last line returns first_name,
// which is then nullopt.
OptionalText PartyName(const PartySummary& party) {
  if (party.company_name) return party.company_name;
  if (party.last_name && party.first_name) {
    return *party.last_name + " " + *party.first_name;
  }
  return party.last_name ? party.last_name : party.first_name;
}

InvoiceSummary ReadInvoiceSummary(const XmlNode& root, InvoiceKind kind) {
  InvoiceSummary summary;
  summary.kind = kind;
  const XmlNode* header = Descend(&root, {"FatturaElettronicaHeader"});
  const XmlNode* transmission = Descend(header, {"DatiTrasmissione"});
  summary.transmission_format = Read(transmission, {"FormatoTrasmissione"});
  summary.recipient_code = Read(transmission, {"CodiceDestinatario"});
  summary.recipient_pec = Read(transmission, {"PECDestinatario"});
  const XmlNode* supplier = Descend(header, {"CedentePrestatore"});
  const XmlNode* customer = Descend(header, {"CessionarioCommittente"});
  // Any kind other than kSimplified takes the ordinary layout; the simplified supplier passes one
  // node as both ids and names.
  if (kind == InvoiceKind::kSimplified) {
    summary.supplier = ReadParty(supplier, supplier);
    summary.customer =
        ReadParty(Descend(customer, {"IdentificativiFiscali"}),
                  Descend(customer, {"AltriDatiIdentificativi"}));
  } else {
    summary.supplier = ReadOrdinaryParty(supplier);
    summary.customer = ReadOrdinaryParty(customer);
  }
  ForEachChild(&root, "FatturaElettronicaBody", [&](const XmlNode& body) {
    summary.bodies.push_back(ReadBody(body, kind));
  });
  return summary;
}

}  // namespace quillovar
