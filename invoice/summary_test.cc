// The summary of what an invoice says, over real invoices of the corpus. The
// expected values were read from the files by eye.
#include "invoice/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "invoice/xml_document.h"
#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::DataPath;

std::string Show(const OptionalText& text) { return text ? *text : "(none)"; }

std::string Show(const PartySummary& p) {
  return Show(p.company_name) + "|" + Show(p.first_name) + "|" +
         Show(p.last_name) + "|" + Show(p.vat_country) + "|" +
         Show(p.vat_number) + "|" + Show(p.tax_code);
}

// One line per field, in the order of the types, to compare at a glance.
std::string Show(const InvoiceSummary& s) {
  std::string out =
      s.kind == InvoiceKind::kSimplified ? "simplified\n" : "ordinary\n";
  out += Show(s.transmission_format) + " " + Show(s.recipient_code) + " " +
         Show(s.recipient_pec) + "\n";
  out += "supplier " + Show(s.supplier) + "\n";
  out += "customer " + Show(s.customer) + "\n";
  for (const BodySummary& b : s.bodies) {
    out += "body " + Show(b.document_type) + " " + Show(b.number) + " " +
           Show(b.date) + " " + Show(b.currency) + " " + Show(b.total) + "\n";
    for (const VatSummary& v : b.vat_summaries) {
      out += "  vat " + Show(v.taxable) + " " + Show(v.tax) + "\n";
    }
    for (const SimplifiedLine& l : b.simplified_lines) {
      out += "  line " + Show(l.amount) + " " + Show(l.tax) + " " +
             Show(l.rate) + "\n";
    }
    for (const PaymentTerms& p : b.payments) {
      out += "  pay " + Show(p.conditions) + "\n";
      for (const PaymentDetail& d : p.details) {
        out += "    " + Show(d.method) + " " + Show(d.due_date) + " " +
               Show(d.amount) + " " + Show(d.iban) + "\n";
      }
    }
  }
  return out;
}

std::string SummaryOf(const std::string& corpus_file, InvoiceKind kind) {
  const auto document =
      XmlDocument::LoadFile(DataPath("corpus/" + corpus_file));
  return Show(ReadInvoiceSummary(*document->root(), kind));
}

TEST(InvoiceSummary, ReadsTheCorpusAsTheFilesSayIt) {
  struct Case {
    const char* file;
    InvoiceKind kind;
    const char* summary;
  };
  const Case kCases[] = {
      // A lotto: every body with its own number, sums and payments; a
      // customer known by fiscal code only; no total element.
      {"official-ade-via-simevo/IT01234567890_FPA03.xml",
       InvoiceKind::kOrdinary,
       "ordinary\n"
       "FPA12 AAAAAA (none)\n"
       "supplier ALPHA SRL|(none)|(none)|IT|01234567890|(none)\n"
       "customer AMMINISTRAZIONE BETA|(none)|(none)|(none)|(none)|"
       "09876543210\n"
       "body TD01 12 2017-01-18 EUR (none)\n"
       "  vat 25.00 5.50\n"
       "  pay TP01\n"
       "    MP01 2017-02-18 30.50 (none)\n"
       "body TD01 456 2017-01-20 EUR (none)\n"
       "  vat 2000.00 440.00\n"
       "  pay TP01\n"
       "    MP19 2017-02-20 2440.00 (none)\n"},
      // Simplified: the supplier straight under CedentePrestatore, the
      // customer under IdentificativiFiscali and AltriDatiIdentificativi,
      // amounts per good with the rate and no tax.
      {"fatturaelettronica-net/IT01234567890_FSM10.xml",
       InvoiceKind::kSimplified,
       "simplified\n"
       "FSM10 0000000 betagamma@pec.it\n"
       "supplier SOCIETA' ALPHA SRL|(none)|(none)|IT|01234567890|(none)\n"
       "customer BETA GAMMA|(none)|(none)|IT|09876543210|(none)\n"
       "body TD07 123 2019-01-01 EUR (none)\n"
       "  line 25.00 (none) 22.00\n"},
      // Declared windows-1252, holding UTF-8 bytes: each byte is a
      // windows-1252 character, given as UTF-8.
      {"gobl-fatturapa/invoice-windows1252.xml", InvoiceKind::kOrdinary,
       "ordinary\n"
       "FPR12 0000000 test@pec.it\n"
       "supplier M\xC3\x82\xC2\xAA"
       "F. Services|(none)|(none)|IT|12345678903|12345678903\n"
       "customer MARIO LEONI|(none)|(none)|IT|09876543217|09876543217\n"
       "body TD01 1 2025-01-23 EUR 169.14\n"
       "  vat 138.64 30.50\n"},
      // A supplier who is a person; a payment by bank transfer.
      {"gobl-fatturapa/invoice-fund-contribution-mixed-retention.xml",
       InvoiceKind::kOrdinary,
       "ordinary\n"
       "FPR12 AB12CDE (none)\n"
       "supplier (none)|GIANCARLO|ROSSI|IT|12345678903|(none)\n"
       "customer Mela S.r.l.|(none)|(none)|IT|13029381004|(none)\n"
       "body TD06 SAMPLE-003 2025-08-21 EUR 1789.08\n"
       "  vat 1696.00 373.12\n"
       "  pay TP02\n"
       "    MP05 (none) 1728.08 IT60X0542811101000000123456\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(SummaryOf(c.file, c.kind), c.summary);
  }
}

TEST(InvoiceSummary, OddElementsReadAsAbsentAndNeverThrow) {
  // Numero holds an element, which ends a renaming run; here it is only
  // absent. An empty element is empty text; text around a comment and a
  // CDATA section is joined.
  const auto document = XmlDocument::Parse(
      "<FatturaElettronica><FatturaElettronicaHeader><CedentePrestatore>"
      "<DatiAnagrafici><Anagrafica><Denominazione>Ros<!--x-->si "
      "<![CDATA[& C]]></Denominazione></Anagrafica><CodiceFiscale/>"
      "</DatiAnagrafici></CedentePrestatore></FatturaElettronicaHeader>"
      "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>"
      "<Numero><b>1</b></Numero><Data>2024-01-02</Data>"
      "</DatiGeneraliDocumento></DatiGenerali></FatturaElettronicaBody>"
      "</FatturaElettronica>");
  const InvoiceSummary s =
      ReadInvoiceSummary(*document->root(), InvoiceKind::kOrdinary);
  EXPECT_EQ(s.supplier.company_name, "Rossi & C");
  EXPECT_EQ(s.supplier.tax_code, "");
  ASSERT_EQ(s.bodies.size(), 1u);
  EXPECT_EQ(s.bodies[0].number, std::nullopt);
  EXPECT_EQ(s.bodies[0].date, "2024-01-02");
  EXPECT_EQ(s.transmission_format, std::nullopt);
}

PartySummary Party(OptionalText company, OptionalText first,
                   OptionalText last) {
  PartySummary party;
  party.company_name = std::move(company);
  party.first_name = std::move(first);
  party.last_name = std::move(last);
  return party;
}

TEST(InvoiceSummary, PartyNameIsTheCompanyOrLastAndFirstName) {
  struct Case {
    PartySummary party;
    OptionalText name;
  };
  const Case kCases[] = {
      {Party("Rossi Srl", "Mario", std::nullopt), "Rossi Srl"},
      // Surname first, as the renaming names a person.
      {Party(std::nullopt, "Mario", "Bianchi"), "Bianchi Mario"},
      {Party(std::nullopt, std::nullopt, "Bianchi"), "Bianchi"},
      {Party(std::nullopt, std::nullopt, std::nullopt), std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PartyName(c.party), c.name);
  }
}

}  // namespace
}  // namespace quillovar
