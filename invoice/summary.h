// What an invoice says, in brief: the fields that a record of the run or a
// register line reports. Every value is a text exactly as the invoice writes
// it (UTF-8; amounts and dates are never converted), and nullopt when the
// invoice lacks the element or the element holds other elements.
#ifndef QUILLOVAR_INVOICE_SUMMARY_H_
#define QUILLOVAR_INVOICE_SUMMARY_H_

#include <optional>
#include <string>
#include <vector>

namespace quillovar {

class XmlNode;

enum class InvoiceKind {
  kNotAnInvoice,  // the root is neither of the two below
  kOrdinary,      // FatturaElettronica
  kSimplified,    // FatturaElettronicaSemplificata
};

using OptionalText = std::optional<std::string>;

// The supplier (CedentePrestatore) or the customer (CessionarioCommittente).
struct PartySummary {
  OptionalText company_name;  // Denominazione
  OptionalText first_name;    // Nome
  OptionalText last_name;     // Cognome
  OptionalText vat_country;   // IdFiscaleIVA/IdPaese
  OptionalText vat_number;    // IdFiscaleIVA/IdCodice
  OptionalText tax_code;      // CodiceFiscale
};

// The name a person reads: Denominazione, else "Cognome Nome" (or the one
// of the two there is); nullopt when the party has none of them.
OptionalText PartyName(const PartySummary& party);

// One DatiRiepilogo of an ordinary invoice's body.
struct VatSummary {
  OptionalText taxable;  // ImponibileImporto
  OptionalText tax;      // Imposta
};

// One DatiBeniServizi of a simplified invoice's body.
struct SimplifiedLine {
  OptionalText amount;  // Importo
  OptionalText tax;     // DatiIVA/Imposta
  OptionalText rate;    // DatiIVA/Aliquota
};

// One DettaglioPagamento.
struct PaymentDetail {
  OptionalText method;    // ModalitaPagamento
  OptionalText due_date;  // DataScadenzaPagamento
  OptionalText amount;    // ImportoPagamento
  OptionalText iban;      // IBAN
};

// One DatiPagamento.
struct PaymentTerms {
  OptionalText conditions;  // CondizioniPagamento
  std::vector<PaymentDetail> details;
};

// One FatturaElettronicaBody. The first five are read from
// DatiGenerali/DatiGeneraliDocumento; a simplified invoice has no total.
struct BodySummary {
  OptionalText document_type;                    // TipoDocumento
  OptionalText number;                           // Numero
  OptionalText date;                             // Data
  OptionalText currency;                         // Divisa
  OptionalText total;                            // ImportoTotaleDocumento
  std::vector<VatSummary> vat_summaries;         // ordinary invoices
  std::vector<SimplifiedLine> simplified_lines;  // simplified invoices
  std::vector<PaymentTerms> payments;            // DatiPagamento, in order
};

struct InvoiceSummary {
  InvoiceKind kind = InvoiceKind::kOrdinary;  // never kNotAnInvoice
  // From FatturaElettronicaHeader/DatiTrasmissione.
  OptionalText transmission_format;  // FormatoTrasmissione
  OptionalText recipient_code;       // CodiceDestinatario
  OptionalText recipient_pec;        // PECDestinatario
  // An ordinary invoice names each party under its DatiAnagrafici (the
  // names under Anagrafica); a simplified one names the supplier straight
  // under CedentePrestatore, and the customer under IdentificativiFiscali
  // and AltriDatiIdentificativi.
  PartySummary supplier;
  PartySummary customer;
  std::vector<BodySummary> bodies;  // every FatturaElettronicaBody, in order
};

// Reads the summary of an invoice whose root is of kind (kOrdinary or
// kSimplified). Never throws an Error: what cannot be read is nullopt.
InvoiceSummary ReadInvoiceSummary(const XmlNode& root, InvoiceKind kind);

}  // namespace quillovar

#endif  // QUILLOVAR_INVOICE_SUMMARY_H_
