// The view over real invoices and over invoices built to attack the page.
// Pages are parsed back with libxml2's HTML parser, which must report no
// error, and looked at with XPath, as a browser would see them.
#include "view/view.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <chrono>
#include <cstdarg>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/testing/testing.h"
#include "text/error.h"
#include "view/view_testing.h"

namespace quillovar {
namespace {

using testing::DataPath;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// ----- The page as a browser's parser sees it -----

struct DocFree {
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
  void operator()(xmlXPathContext* p) const { xmlXPathFreeContext(p); }
  void operator()(xmlXPathObject* p) const { xmlXPathFreeObject(p); }
};

void CountError(void* count, const char*, ...) { ++*static_cast<int*>(count); }

class Page {
 public:
  explicit Page(const std::string& html) {
    int errors = 0;
    xmlSetGenericErrorFunc(&errors, CountError);
    doc_.reset(htmlReadMemory(html.data(), static_cast<int>(html.size()),
                              nullptr, "UTF-8", HTML_PARSE_NONET));
    xmlSetGenericErrorFunc(nullptr, nullptr);
    errors_ = errors;
    if (doc_ != nullptr) {
      xpath_.reset(xmlXPathNewContext(doc_.get()));
    }
  }

  bool parsed() const { return doc_ != nullptr; }
  int errors() const { return errors_; }

  // The text of every node the expression selects.
  std::vector<std::string> All(const std::string& expression) const {
    std::vector<std::string> texts;
    if (xpath_ == nullptr) return texts;
    std::unique_ptr<xmlXPathObject, DocFree> result(xmlXPathEvalExpression(
        reinterpret_cast<const xmlChar*>(expression.c_str()), xpath_.get()));
    if (result == nullptr || result->nodesetval == nullptr) return texts;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
      texts.emplace_back(text != nullptr ? reinterpret_cast<char*>(text) : "");
      xmlFree(text);
    }
    return texts;
  }
  std::string First(const std::string& expression) const {
    std::vector<std::string> all = All(expression);
    return all.empty() ? "<none>" : all.front();
  }
  size_t Count(const std::string& expression) const {
    return All(expression).size();
  }

 private:
  std::unique_ptr<xmlDoc, DocFree> doc_;
  std::unique_ptr<xmlXPathContext, DocFree> xpath_;
  int errors_ = 0;
};

// What a page must never hold, whatever the invoice says: markup that runs
// or loads anything, and links that leave the attachment folder.
void ExpectInert(const Page& page) {
  EXPECT_EQ(page.Count("//script"), 0u);
  EXPECT_EQ(page.Count("//img | //iframe | //object | //embed | //svg | "
                       "//form | //link | //base"),
            0u);
  EXPECT_EQ(page.Count("//@*[starts-with(translate(name(), 'ON', 'on'), "
                       "'on')]"),
            0u);
  for (const std::string& href : page.All("//a/@href")) {
    EXPECT_EQ(href.find(':'), std::string::npos) << href;
    EXPECT_NE(href.front(), '/') << href;
    EXPECT_EQ(href.find(".."), std::string::npos) << href;
  }
}

const char kSupplier[] =
    "//div[contains(@class,'fattura')][1]//div[contains(@class,'cedente')]"
    "/p[@class='nome']";
const char kNumber[] =
    "//div[contains(@class,'fattura')][1]//span[@class='numero']";
const char kDate[] =
    "//div[contains(@class,'fattura')][1]//span[@class='data']";
const char kTotal[] =
    "//div[contains(@class,'fattura')][1]//"
    "td[contains(@class,'importo-totale')]";

// ----- Every invoice of the corpus -----

struct CorpusCase {
  const char* file;  // under tests/data/corpus
  const char* supplier;
  const char* number;
  const char* date;   // as the page writes it
  const char* total;  // as the page writes it
  size_t bodies;
};

const CorpusCase kCorpus[] = {
    {"official-ade-via-simevo/IT01234567890_FPA01.xml", "ALPHA SRL", "123",
     "18/01/2017", "6,10", 1},
    {"official-ade-via-simevo/IT01234567890_FPA02.xml", "ALPHA SRL", "123",
     "18/01/2017", "30,50", 1},
    // A lotto: every body gets its part of the page.
    {"official-ade-via-simevo/IT01234567890_FPA03.xml", "ALPHA SRL", "12",
     "18/01/2017", "30,50", 2},
    {"official-ade-via-simevo/IT01234567890_FPR01.xml", "SOCIETA' ALPHA SRL",
     "123", "18/12/2014", "6,10", 1},
    {"official-ade-via-simevo/IT01234567890_FPR02.xml", "SOCIETA' ALPHA SRL",
     "123", "18/12/2014", "30,50", 1},
    {"official-ade-via-simevo/IT01234567890_FPR03.xml", "SOCIETA' ALPHA SRL",
     "123", "18/12/2014", "32,95", 2},
    {"simevo/IT01234567890_FPR04.xml", "SOCIETA' ALPHA SRL", "123",
     "18/12/2014", "6,10", 1},
    // Random values: a date that is no date is shown as it stands, moved
    // into the day-first order only by its shape.
    {"simevo/random/01.xml", "ipsum es", "pariatu", "63/87/7753", "46.136,08",
     5},
    {"simevo/malicious/jumbo_Causale.xml", "ALPHA SRL", "123", "18/01/2017",
     "6,10", 1},
    // The title goes before the name, a company's too.
    {"fatturaelettronica-net/IT01234567890_FPA02.xml",
     "Titolo SOCIETA' ALPHA SRL", "123", "18/12/2014", "44,02", 1},
    {"fatturaelettronica-net/IT02182030391_32.xml", "Azienda di esempio", "3",
     "27/01/2017", "174,80", 2},
    {"fatturaelettronica-net/IT02182030391_32.windows-1252.xml",
     "Azienda di esempio", "3", "27/01/2017", "174,80", 2},
    // Simplified: the total is the sum of the amounts, VAT included.
    {"fatturaelettronica-net/IT01234567890_FSM10.xml", "SOCIETA' ALPHA SRL",
     "123", "01/01/2019", "25,00", 1},
    {"fatturaelettronicaphp/IT01234567890_11001.xml", "SOCIETA' ALPHA SRL",
     "123", "18/12/2014", "6,10", 1},
    {"fatturaelettronicaphp/ESEMPIO TD24.xml", "ACME SRL", "90", "24/02/2021",
     "3.214,29", 1},
    {"gobl-fatturapa/invoice-windows1252.xml",
     "M\xC3\x82\xC2\xAA"
     "F. Services",
     "1", "23/01/2025", "169,14", 1},
    {"gobl-fatturapa/invoice-simple.xml",
     "M\xC2\xAA"
     "F. Services",
     "SAMPLE-001", "02/03/2023", "1.388,40", 1},
    // A person: first name, then last name.
    {"gobl-fatturapa/invoice-fund-contribution-mixed-retention.xml",
     "GIANCARLO ROSSI", "SAMPLE-003", "21/08/2025", "1.789,08", 1},
    {"php-validatore/ok_ITHVQWPH73P42H501Y_X0024.xml", "WINPHON HIVEQ", "9876",
     "14/05/2018", "821,06", 1},
    {"php-validatore/ok_bug_attribute_with_space.xml", "SOCIETA' ALPHA SRL",
     "123", "18/12/2014", "6,10", 1},
    {"python-a38/unicode.xml", "Ast\xC3\xA9rix le Gaulois", "1", "14/02/2019",
     "81,13", 1},
    {"python-a38/dati_trasporto.xml", "Test denominazione", "1", "01/01/2019",
     "123,45", 1},
};

TEST(ViewTest, EveryCorpusInvoiceShowsItsKeyValues) {
  for (const CorpusCase& c : kCorpus) {
    SCOPED_TRACE(c.file);
    const std::string xml = ReadFile(DataPath(std::string("corpus/") + c.file));
    const Page page(RenderXml(xml, ViewRequest{}));
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.errors(), 0);
    EXPECT_EQ(page.First(kSupplier), c.supplier);
    EXPECT_EQ(page.First(kNumber), c.number);
    EXPECT_EQ(page.First(kDate), c.date);
    EXPECT_EQ(page.First(kTotal), c.total);
    EXPECT_EQ(page.Count("//div[contains(@class,'fattura')]"), c.bodies);
    ExpectInert(page);
  }
}

// ----- Every element of the schemas -----

std::string NormalizeBlanks(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Marker {
  std::string path;  // local names from the root's child down, "/"-joined
  std::string text;  // what the page must show for it
};

// The fixture's leaf elements and the text each must show on the page: the
// comment "=text" that follows the element, or else its own text.
void CollectMarkers(const xmlNode* node, const std::string& path,
                    std::vector<Marker>* markers) {
  for (const xmlNode* n = node->children; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string here = (path.empty() ? "" : path + "/") +
                             reinterpret_cast<const char*>(n->name);
    bool leaf = true;
    for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
      leaf = leaf && c->type != XML_ELEMENT_NODE;
    }
    if (!leaf) {
      CollectMarkers(n, here, markers);
      continue;
    }
    std::unique_ptr<xmlChar, decltype(xmlFree)> own(xmlNodeGetContent(n),
                                                    xmlFree);
    std::string text = reinterpret_cast<const char*>(own.get());
    const xmlNode* next = n->next;
    while (next != nullptr && next->type == XML_TEXT_NODE) next = next->next;
    if (next != nullptr && next->type == XML_COMMENT_NODE &&
        next->content[0] == '=') {
      text = reinterpret_cast<const char*>(next->content) + 1;
    }
    markers->push_back({here, NormalizeBlanks(text)});
  }
}

TEST(ViewTest, EveryElementOfTheSchemasIsOnThePage) {
  // Elements the page leaves off, and why. (The invoice's XML signature,
  // ds:Signature, is not in the fixtures either: a page cannot check it, and
  // its values mean nothing to a reader.)
  const std::set<std::string> kNotShown = {
      // The attachment's bytes are written to a file, which the page links;
      // the Base64 text itself means nothing to a reader.
      "FatturaElettronicaBody/Allegati/Attachment",
  };
  for (const char* fixture :
       {"view/coverage.xml", "view/coverage-semplificata.xml"}) {
    SCOPED_TRACE(fixture);
    const std::string xml = ReadFile(DataPath(fixture));
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr,
                      nullptr, XML_PARSE_NONET));
    ASSERT_NE(doc, nullptr);
    std::vector<Marker> markers;
    CollectMarkers(xmlDocGetRootElement(doc.get()), "", &markers);
    ASSERT_GT(markers.size(), 70u);

    const Page page(RenderXml(xml, ViewRequest{}));
    ASSERT_TRUE(page.parsed());
    EXPECT_EQ(page.errors(), 0);
    const std::string shown = NormalizeBlanks(page.First("//body"));
    size_t checked = 0;
    for (const Marker& m : markers) {
      if (kNotShown.count(m.path) != 0) continue;
      ++checked;
      EXPECT_NE(shown.find(m.text), std::string::npos)
          << m.path << " should show \"" << m.text << "\"";
    }
    EXPECT_EQ(checked + 1, markers.size());
  }
}

// ----- The parts of an ordinary invoice -----

// One body with every part the page shows; {{DESCRIZIONE}} and the other
// marks are replaced by the hostile cases below.
const char kInvoice[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<p:FatturaElettronica versione="FPR12" xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2">
<FatturaElettronicaHeader>
 <CedentePrestatore><DatiAnagrafici>
  <IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdFiscaleIVA>
  <CodiceFiscale>RSSMRA80A01H501U</CodiceFiscale>
  <Anagrafica><Denominazione>{{FORNITORE}}</Denominazione></Anagrafica>
  <RegimeFiscale>RF01</RegimeFiscale></DatiAnagrafici>
  <Sede><Indirizzo>Via Roma</Indirizzo><NumeroCivico>1</NumeroCivico><CAP>00100</CAP><Comune>Roma</Comune><Provincia>RM</Provincia><Nazione>IT</Nazione></Sede>
 </CedentePrestatore>
 <CessionarioCommittente><DatiAnagrafici>
  <CodiceFiscale>09876543210</CodiceFiscale>
  <Anagrafica><Nome>Mario</Nome><Cognome>Bianchi</Cognome></Anagrafica></DatiAnagrafici>
  <Sede><Indirizzo>Via Torino</Indirizzo><CAP>20100</CAP><Comune>Milano</Comune><Nazione>IT</Nazione></Sede>
 </CessionarioCommittente>
</FatturaElettronicaHeader>
<FatturaElettronicaBody>
 <DatiGenerali>
  <DatiGeneraliDocumento><TipoDocumento>TD04</TipoDocumento><Divisa>EUR</Divisa><Data>2024-03-05</Data><Numero>{{NUMERO}}</Numero>
   <ImportoTotaleDocumento>1234.50</ImportoTotaleDocumento><Causale>{{CAUSALE}}</Causale></DatiGeneraliDocumento>
  <DatiOrdineAcquisto><RiferimentoNumeroLinea>1</RiferimentoNumeroLinea><IdDocumento>ORD-7</IdDocumento><Data>2024-02-01</Data><CodiceCIG>CIG9</CodiceCIG></DatiOrdineAcquisto>
  <DatiContratto><IdDocumento>CTR-3</IdDocumento></DatiContratto>
  <DatiDDT><NumeroDDT>DDT-42</NumeroDDT><DataDDT>2024-03-01</DataDDT></DatiDDT>
 </DatiGenerali>
 <DatiBeniServizi>
  <DettaglioLinee><NumeroLinea>1</NumeroLinea><Descrizione>{{DESCRIZIONE}}</Descrizione><Quantita>2.00</Quantita><UnitaMisura>pz</UnitaMisura><PrezzoUnitario>505.00</PrezzoUnitario>
   <ScontoMaggiorazione><Tipo>SC</Tipo><Percentuale>10.00</Percentuale></ScontoMaggiorazione><PrezzoTotale>909.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>
  <DettaglioLinee><NumeroLinea>2</NumeroLinea><Descrizione>Bollo</Descrizione><PrezzoUnitario>2.00</PrezzoUnitario><PrezzoTotale>2.00</PrezzoTotale><AliquotaIVA>0.00</AliquotaIVA><Natura>N1</Natura></DettaglioLinee>
  <DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>909.00</ImponibileImporto><Imposta>199.98</Imposta><EsigibilitaIVA>I</EsigibilitaIVA></DatiRiepilogo>
 </DatiBeniServizi>
 <DatiPagamento><CondizioniPagamento>TP02</CondizioniPagamento>
  <DettaglioPagamento><ModalitaPagamento>MP05</ModalitaPagamento><DataScadenzaPagamento>2024-04-30</DataScadenzaPagamento><ImportoPagamento>1234.50</ImportoPagamento><IBAN>IT60X0542811101000000123456</IBAN></DettaglioPagamento>
 </DatiPagamento>
 <Allegati><NomeAttachment>{{NOME_ALLEGATO}}</NomeAttachment><FormatoAttachment>PDF</FormatoAttachment><DescrizioneAttachment>{{DESCRIZIONE_ALLEGATO}}</DescrizioneAttachment><Attachment>JVBERi0=</Attachment></Allegati>
 <Allegati><NomeAttachment>secondo.txt</NomeAttachment><Attachment>YQ==</Attachment></Allegati>
 <Allegati><NomeAttachment>fattura.pdf</NomeAttachment><Attachment>YQ==</Attachment></Allegati>
</FatturaElettronicaBody>
</p:FatturaElettronica>
)";

std::string Replace(std::string text, const std::string& mark,
                    const std::string& value) {
  for (size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
  return text;
}

// The invoice with every mark set to a plain value, except those given.
std::string Invoice(
    const std::vector<std::pair<std::string, std::string>>& values = {}) {
  std::string xml = kInvoice;
  for (const auto& [mark, value] : values) xml = Replace(xml, mark, value);
  xml = Replace(xml, "{{FORNITORE}}", "Rossi Srl");
  xml = Replace(xml, "{{NUMERO}}", "12/2024");
  xml = Replace(xml, "{{CAUSALE}}", "Reso merce");
  xml = Replace(xml, "{{DESCRIZIONE}}", "Sedia da ufficio");
  xml = Replace(xml, "{{NOME_ALLEGATO}}", "fattura.pdf");
  xml = Replace(xml, "{{DESCRIZIONE_ALLEGATO}}", "Copia di cortesia");
  return xml;
}

ViewRequest WithAttachments(std::vector<ViewAttachment> files) {
  ViewRequest request;
  request.attachment_folder = "IT01234567890_00001";
  request.attachment_files = std::move(files);
  return request;
}

TEST(ViewTest, ShowsEveryPartWithItalianLabels) {
  const Page page(RenderXml(Invoice(), ViewRequest{}));
  ASSERT_TRUE(page.parsed());
  EXPECT_EQ(page.errors(), 0);
  struct Shown {
    const char* expression;
    const char* text;
  };
  const Shown kShown[] = {
      // Document type with its description, number and date.
      {"//h1", "Nota di credito n. 12/2024 del 05/03/2024"},
      {"//span[@class='valuta']", "EUR"},
      // Supplier and customer: name, VAT number, tax code, address.
      {"//div[contains(@class,'cedente')]//span[@class='piva']",
       "IT01234567890"},
      {"//div[contains(@class,'cedente')]//span[@class='cf']",
       "RSSMRA80A01H501U"},
      {"//div[contains(@class,'cedente')]//p[@class='indirizzo']",
       "Via Roma 100100 Roma (RM)"},
      {"//div[contains(@class,'cessionario')]/p[@class='nome']",
       "Mario Bianchi"},
      // A line: number, description, quantity, unit, unit price,
      // discount, amount, rate; and the nature of an exempt line.
      {"//table[@class='linee']/tbody/tr[1]",
       "1Sedia da ufficio2,00pz505,00Sconto 10,00%909,0022,00%"},
      {"//table[@class='linee']/tbody/tr[2]/td[8]", "0,00% N1"},
      {"//table[@class='riepilogo']/tbody/tr[1]",
       "22,00%909,00199,98immediata"},
      {"//td[contains(@class,'importo-totale')]", "1.234,50"},
      {"//p[contains(@class,'causale')]", "Reso merce"},
      {"//table[@class='riferimenti']/tbody/tr[1]",
       "Ordine di acquisto ORD-7 01/02/2024 1 CIG CIG9 "},
      {"//table[@class='riferimenti']/tbody/tr[2]/td[2]", "CTR-3"},
      {"//table[@class='riferimenti']/tbody/tr[3]",
       "Documento di trasporto DDT-42 01/03/2024"},
      {"//table[@class='pagamento']/tbody/tr[1]",
       "Bonifico30/04/20241.234,50IBAN IT60X0542811101000000123456"},
      {"//p[@class='condizioni']", "Condizioni: pagamento completo"},
      {"//table[@class='allegati']/tbody/tr[1]",
       "fattura.pdfPDFCopia di cortesia"},
  };
  for (const Shown& s : kShown) {
    SCOPED_TRACE(s.expression);
    // Compare without the blanks between cells that the page may add.
    std::string got = page.First(s.expression);
    std::string want = s.text;
    std::erase(got, ' ');
    std::erase(want, ' ');
    EXPECT_EQ(got, want);
  }
  // Without links from the program, no attachment is a link.
  EXPECT_EQ(page.Count("//a"), 0u);
}

TEST(ViewTest, AmountsAreShownDigitForDigit) {
  struct Case {
    const char* xml;
    const char* shown;
  };
  const Case kCases[] = {
      // The schema's widest amounts: 11 integer and 8 decimal digits, which
      // no double holds.
      {"48644522360.96227886", "48.644.522.360,96227886"},
      {"-99999999999.99999999", "-99.999.999.999,99999999"},
      {"99999999999.00000001", "99.999.999.999,00000001"},
      // Two decimals at least; zeros after those dropped.
      {"1508.00", "1.508,00"},
      {"2.9", "2,90"},
      {"10.50000000", "10,50"},
      {"0.12345000", "0,12345"},
      // Zero, negative, no decimals, leading zeros, a point at either end.
      {"0.00", "0,00"},
      {"0", "0,00"},
      {"-0.00", "-0,00"},
      {"-1", "-1,00"},
      {"999", "999,00"},
      {"1000", "1.000,00"},
      {"1000000", "1.000.000,00"},
      {"007.10", "7,10"},
      {".5", "0,50"},
      {"5.", "5,00"},
      // Blanks around are no part of the number.
      {"  12.30\n", "12,30"},
      // Text that is no number stands as it is.
      {"1,50", "1,50"},
      {"1e3", "1e3"},
      {"1.2.3", "1.2.3"},
      {"-", "-"},
      {"abc", "abc"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.xml);
    const std::string xml =
        Replace(Invoice(), "<PrezzoTotale>909.00</PrezzoTotale>",
                std::string("<PrezzoTotale>") + c.xml + "</PrezzoTotale>");
    const Page page(RenderXml(xml, ViewRequest{}));
    EXPECT_EQ(page.First("//table[@class='linee']/tbody/tr[1]/td[7]"), c.shown);
  }
}

TEST(ViewTest, SumsThePageMakesAreExactAndRoundedToCents) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> rows;  // taxable, tax
    const char* taxable;
    const char* tax;
    const char* total;  // without ImportoTotaleDocumento
  };
  const Case kCases[] = {
      // Sums that binary floating point gets wrong in the last digits.
      {{{"99999999999.99", "-8697989730.13"}, {"0.01", "0.01"}},
       "100.000.000.000,00",
       "-8.697.989.730,12",
       "91.302.010.269,88"},
      {{{"0.10", "0.20"}, {"0.20", "0.10"}}, "0,30", "0,30", "0,60"},
      // More decimals than an amount should have: rounded half away from
      // zero.
      {{{"1.005", "-1.005"}}, "1,01", "-1,01", "0,00"},
      // An amount that is no number: no sum rather than a wrong one.
      {{{"10.00", "abc"}}, "10,00", "n.d.", "n.d."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.total);
    std::string rows;
    for (const auto& [taxable, tax] : c.rows) {
      rows += std::string("<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA>") +
              "<ImponibileImporto>" + taxable + "</ImponibileImporto>" +
              "<Imposta>" + tax + "</Imposta></DatiRiepilogo>";
    }
    std::string xml = Invoice();
    const size_t begin = xml.find("<DatiRiepilogo>");
    const size_t end = xml.find("</DatiBeniServizi>");
    xml.replace(begin, end - begin, rows);
    xml = Replace(
        xml, "<ImportoTotaleDocumento>1234.50</ImportoTotaleDocumento>", "");
    const Page page(RenderXml(xml, ViewRequest{}));
    EXPECT_EQ(page.All("//table[@class='totali']//td"),
              (std::vector<std::string>{c.taxable, c.tax, c.total}));
  }
}

TEST(ViewTest, InvoiceTextsInThePrintStyleAreEscaped) {
  // The running heads carry the number and the supplier inside a CSS string
  // in <style>, where the HTML parser looks for nothing but "</style".
  const std::string xml = Invoice(
      {{"{{NUMERO}}", "a&quot;b\\c'd&lt;e\nf"},
       {"{{FORNITORE}}", "&lt;/style&gt;&lt;script&gt;x()&lt;/script&gt;"}});
  const std::string html = RenderXml(xml, ViewRequest{});
  const Page page(html);
  EXPECT_EQ(page.Count("//style"), 1u);
  EXPECT_EQ(page.Count("//script"), 0u);
  const std::string style = page.First("//style");
  EXPECT_NE(style.find("@page f1 { @top-left { content: \"Fattura n. "
                       "a\\22 b\\5C c\\27 d\\3C e f del 05/03/2024\";"),
            std::string::npos)
      << style;
  EXPECT_NE(style.find("@page { @top-right { content: "
                       "\"\\3C /style>\\3C script>x()\\3C /script>\";"),
            std::string::npos)
      << style;
}

TEST(ViewTest, LinksOnlyTheAttachmentsWrittenUnderTheirWrittenNames) {
  // Block 2 wrote no file; block 3 clashed with block 1 and was written
  // under another name.
  const Page page(
      RenderXml(Invoice(),
                WithAttachments({{0, "fattura.pdf"}, {2, "fattura (2).pdf"}})));
  EXPECT_EQ(
      page.All("//a/@href"),
      (std::vector<std::string>{"IT01234567890_00001/fattura.pdf",
                                "IT01234567890_00001/fattura%20%282%29.pdf"}));
  EXPECT_EQ(page.All("//a"),
            (std::vector<std::string>{"fattura.pdf", "fattura.pdf"}));
  EXPECT_EQ(page.First("//table[@class='allegati']/tbody/tr[2]/td[1]"),
            "secondo.txt");
}

TEST(ViewTest, BlocksArePairedWithFilesByTheirPlaceAmongElements) {
  // Comments, text and CDATA between the blocks do not count; another
  // element does, though it is no block.
  std::string xml = Invoice();
  const size_t second = xml.find("<Allegati><NomeAttachment>secondo.txt");
  xml.insert(second,
             "<!-- nota -->\n  testo <![CDATA[]]><![CDATA[]]>\n"
             "<Altro/>\n");
  const Page page(RenderXml(
      xml, WithAttachments({{0, "fattura.pdf"},
                            {2, "secondo.txt"},
                            {3, "fattura (2).pdf"},
                            // Only the first file of a block is its link.
                            {3, "fattura (3).pdf"}})));
  EXPECT_EQ(
      page.All("//a/@href"),
      (std::vector<std::string>{"IT01234567890_00001/fattura.pdf",
                                "IT01234567890_00001/secondo.txt",
                                "IT01234567890_00001/fattura%20%282%29.pdf"}));
}

TEST(ViewTest, AttachmentsOfLaterBodiesAreNotLinked) {
  // The program writes the attachments of the first body only.
  std::string xml = Invoice();
  const size_t body = xml.find("<FatturaElettronicaBody>");
  const size_t end = xml.find("</FatturaElettronicaBody>") +
                     std::string("</FatturaElettronicaBody>").size();
  const std::string second = xml.substr(body, end - body);
  xml.insert(end, "\n" + second);
  const Page page(RenderXml(xml, WithAttachments({{0, "fattura.pdf"}})));
  EXPECT_EQ(page.Count("//div[contains(@class,'fattura')]"), 2u);
  EXPECT_EQ(page.Count("//table[@class='allegati']"), 2u);
  EXPECT_EQ(page.All("//a/@href"),
            std::vector<std::string>{"IT01234567890_00001/fattura.pdf"});
}

TEST(ViewTest, AttachmentHrefStaysInTheFolder) {
  struct Case {
    const char* folder;
    const char* name;
    const char* href;
  };
  const Case kCases[] = {
      // Plain names pass unchanged.
      {"x", "fattura.pdf", "x/fattura.pdf"},
      // A colon would make a scheme of the first part: javascript:...
      {"javascript:alert(1)", "a.pdf", "javascript%3Aalert%281%29/a.pdf"},
      {"x", "javascript:alert(1)", "x/javascript%3Aalert%281%29"},
      // A slash would leave the folder; ".." alone only with a slash.
      {"x", "../../etc/passwd", "x/..%2F..%2Fetc%2Fpasswd"},
      // Blanks, quotes, markup, # and ? that would cut the path short.
      {"IT0 Rossi Srl", "a \"b\" <c>#?&.pdf",
       "IT0%20Rossi%20Srl/a%20%22b%22%20%3Cc%3E%23%3F%26.pdf"},
      // UTF-8 and control bytes, byte by byte.
      {"x", "caff\xC3\xA8\x01.pdf", "x/caff%C3%A8%01.pdf"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AttachmentHref(c.folder, c.name), c.href);
  }
}

TEST(ViewTest, ViewPathForReplacesTheExtension) {
  EXPECT_EQ(ViewPathFor("in/IT01_00001.xml"), "in/IT01_00001.html");
  EXPECT_EQ(ViewPathFor("in/x.XML"), "in/x.html");
  EXPECT_EQ(ViewPathFor("a.b/x Rossi 2024-01-01 12-2024.xml"),
            "a.b/x Rossi 2024-01-01 12-2024.html");
}

// ----- Hostile contents -----

std::string TenThousandLines() {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "riga " + std::to_string(i) + "\n";
  return text;
}

std::string EscapeXml(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

TEST(ViewTest, HostileTextsReachThePageAsText) {
  const std::string kMarks[] = {
      "{{FORNITORE}}",   "{{NUMERO}}",        "{{CAUSALE}}",
      "{{DESCRIZIONE}}", "{{NOME_ALLEGATO}}", "{{DESCRIZIONE_ALLEGATO}}"};
  struct Payload {
    const char* what;
    std::string text;  // as the invoice's reader gets it
  };
  const Payload kPayloads[] = {
      {"script element", "<script>document.title='pwned'</script>"},
      {"attribute break-out", "\"><img src=x onerror=alert(1)>"},
      {"quote break-out", "'><svg onload=alert(1)>"},
      {"javascript name", "javascript:alert(document.cookie)"},
      {"path out of the folder", "../../../etc/passwd"},
      {"style break-out", "</style><script>alert(1)</script>"},
      {"comment and CDATA", "<!-- x --><![CDATA[ y ]]>"},
      // Tab, CR, the C1 controls that XML 1.0 allows, DEL.
      {"control characters",
       "a\tb\rc\xC2\x85"
       "d\xC2\x9B"
       "e\x7F"
       "f"},
      {"10,000 lines", TenThousandLines()},
  };
  for (const std::string& mark : kMarks) {
    for (const Payload& payload : kPayloads) {
      SCOPED_TRACE(mark + " <- " + payload.what);
      const std::string xml = Invoice({{mark, EscapeXml(payload.text)}});
      // The program writes no file for such a name; pretend it wrote one
      // under a cleaned name, so that the link is there to be looked at.
      const Page page(
          RenderXml(xml, WithAttachments({{0, "javascript_alert(1).pdf"},
                                          {1, "secondo.txt"}})));
      ASSERT_TRUE(page.parsed());
      EXPECT_EQ(page.errors(), 0);
      ExpectInert(page);
      EXPECT_EQ(page.All("//a/@href"),
                (std::vector<std::string>{
                    "IT01234567890_00001/javascript_alert%281%29.pdf",
                    "IT01234567890_00001/secondo.txt"}));
      // The text is on the page as the invoice has it (CR and line breaks
      // as the XML reader normalises them).
      std::string expected = payload.text;
      const std::vector<std::string> texts = page.All("//body//text()");
      std::string body;
      for (const std::string& t : texts) body += t;
      EXPECT_NE(body.find(expected), std::string::npos);
    }
  }
}

TEST(ViewTest, TenThousandAttachmentsRenderInLinearTime) {
  std::string blocks;
  std::vector<ViewAttachment> files = {
      {0, "fattura.pdf"}, {1, "secondo.txt"}, {2, "fattura (2).pdf"}};
  for (int i = 0; i < 10000; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 1, 'a').append(".pdf");
    blocks.append("<Allegati><NomeAttachment>")
        .append(name)
        .append("</NomeAttachment><Attachment>YQ==</Attachment></Allegati>");
    files.push_back({files.size(), name});
  }
  std::string xml = Invoice();
  xml.insert(xml.find("</FatturaElettronicaBody>"), blocks);
  const Page page(RenderXml(xml, WithAttachments(files)));
  EXPECT_EQ(page.Count("//a"), 10003u);
  EXPECT_EQ(page.First("(//a/@href)[10003]"), "IT01234567890_00001/a9999.pdf");
}

// ----- The invoice's entities -----

void ExpectViewError(const std::string& xml, const ViewRequest& request,
                     const std::string& message_start) {
  try {
    RenderXml(xml, request);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), "EViewError");
    EXPECT_EQ(e.message().substr(0, message_start.size()), message_start)
        << e.message();
  }
}

// The view reads the tree the invoice step built, where internal entities
// are expanded under the reader's limits and external ones never read: an
// invoice that declares entities gets its view, with no further risk.
TEST(ViewTest, InvoicesThatDeclareEntitiesGetTheirView) {
  const std::string with_internal =
      Replace(Replace(Invoice(), "<p:FatturaElettronica versione",
                      "<!DOCTYPE p:FatturaElettronica [<!ENTITY ditta "
                      "\"Rossi &amp; Figli Srl\">]><p:FatturaElettronica "
                      "versione"),
              "<Denominazione>Rossi Srl</Denominazione>",
              "<Denominazione>&ditta;</Denominazione>");
  EXPECT_EQ(Page(RenderXml(with_internal, ViewRequest{})).First(kSupplier),
            "Rossi & Figli Srl");

  // Its firstname stands beside an entity that names /etc/passwd.
  const std::string with_external =
      ReadFile(DataPath("corpus/simevo/malicious/entity_expansion.xml"));
  const std::string html = RenderXml(with_external, ViewRequest{});
  EXPECT_EQ(html.find("root:"), std::string::npos);

  // An entity bomb never gets as far as the view: the reader refuses it.
  try {
    RenderXml(ReadFile(DataPath("corpus/simevo/malicious/billion_laughs.xml")),
              ViewRequest{});
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), "EDOMParseError");
  }
}

// The transform walks the document by recursion: nesting that no invoice
// has would run it out of stack under a stylesheet that relies on the
// built-in template rules.
TEST(ViewTest, ElementsNestedTooDeepGetNoView) {
  TempDir dir;
  WriteFile(dir / "regole.xsl",
            "<xsl:stylesheet version=\"1.0\" "
            "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:output method=\"text\"/></xsl:stylesheet>");
  ViewRequest users;
  users.stylesheet_path = dir / "regole.xsl";
  auto nested = [](int depth) {
    std::string x;
    for (int i = 0; i < depth; ++i) x += "<x>";
    x += "fondo";
    for (int i = 0; i < depth; ++i) x += "</x>";
    return Invoice({{"{{CAUSALE}}", x}});
  };
  // The Causale lies five deep: 256 levels in all, then one more.
  EXPECT_NE(RenderXml(nested(256 - 5), users).find("fondo"), std::string::npos);
  ExpectViewError(nested(256 - 4), users,
                  "The invoice nests elements more than 256 deep; its view "
                  "is not made");
  for (const ViewRequest& request : {users, ViewRequest{}}) {
    SCOPED_TRACE(request.stylesheet_path);
    ExpectViewError(nested(100000), request,
                    "The invoice nests elements more than 256 deep");
  }
}

TEST(ViewTest, ExternalDtdIsNeverFetched) {
  TempDir dir;
  WriteFile(dir / "evil.dtd", "<!ENTITY secret \"from the dtd\">");
  const std::string xml =
      Replace(Invoice(), "<p:FatturaElettronica versione",
              "<!DOCTYPE p:FatturaElettronica SYSTEM \"" + (dir / "evil.dtd") +
                  "\"><p:FatturaElettronica versione");
  const std::string html = RenderXml(xml, ViewRequest{});
  EXPECT_EQ(html.find("from the dtd"), std::string::npos);
  EXPECT_EQ(Page(html).First(kNumber), "12/2024");
}

// ----- The user's stylesheet -----

const char kUserStylesheet[] = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/"><html><body><p id="n">Numero <xsl:value-of
    select="//*[local-name()='Numero']"/></p></body></html></xsl:template>
</xsl:stylesheet>
)";

TEST(ViewTest, UsesTheUsersStylesheet) {
  TempDir dir;
  WriteFile(dir / "mio.xsl", kUserStylesheet);
  ViewRequest request;
  request.stylesheet_path = dir / "mio.xsl";
  const Page page(RenderXml(Invoice(), request));
  EXPECT_EQ(page.First("//p[@id='n']"), "Numero 12/2024");
  EXPECT_EQ(page.Count("//h1"), 0u);
}

TEST(ViewTest, TheBuiltInStylesheetIsTheInstalledFile) {
  EXPECT_EQ(BuiltInStylesheet(), ReadFile(std::string(QUILLOVAR_SOURCE_DIR) +
                                          "/view/quillovar.xsl"));
}

TEST(ViewTest, BrokenStylesheetsAreViewErrors) {
  TempDir dir;
  struct Case {
    const char* what;
    const char* content;  // nullptr: no such file
    const char* message_start;
  };
  const Case kCases[] = {
      {"missing", nullptr, "Cannot read stylesheet \""},
      {"not XML", "this is not a stylesheet", "Stylesheet \""},
      {"XML but not XSLT", "<html><body/></html>", "Stylesheet \""},
      {"XSLT with a compile error",
       "<xsl:stylesheet version=\"1.0\" "
       "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       "<xsl:template match=\"/\"><xsl:value-of select=\"((\"/>"
       "</xsl:template></xsl:stylesheet>",
       "Stylesheet \""},
      {"transform that stops",
       "<xsl:stylesheet version=\"1.0\" "
       "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">basta"
       "</xsl:message></xsl:template></xsl:stylesheet>",
       "The stylesheet failed on this invoice: "},
      {"an import, which reads another file",
       "<xsl:stylesheet version=\"1.0\" "
       "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       "<xsl:import href=\"other.xsl\"/></xsl:stylesheet>",
       "Stylesheet \""},
  };
  WriteFile(dir / "other.xsl", kUserStylesheet);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ViewRequest request;
    request.stylesheet_path = dir / "style.xsl";
    std::remove(request.stylesheet_path.c_str());
    if (c.content != nullptr) WriteFile(request.stylesheet_path, c.content);
    ExpectViewError(Invoice(), request, c.message_start);
  }
}

// A stylesheet's DOCTYPE could name any local file and put it into every
// page: nothing outside the stylesheet's own text is ever loaded, and one
// that refers to something outside ends with a reason.
TEST(ViewTest, AStylesheetLoadsNoExternalEntityOrDtd) {
  TempDir dir;
  WriteFile(dir / "segreto.txt", "SEGRETO");
  WriteFile(dir / "dichiara.ent",
            "<!ENTITY pw SYSTEM \"file://" + (dir / "segreto.txt") + "\">");
  WriteFile(dir / "esterno.dtd", "<!ENTITY pw \"SEGRETO\">");
  auto stylesheet = [](const std::string& doctype) {
    return doctype +
           "<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
           "<xsl:output method=\"text\"/>"
           "<xsl:template match=\"/\">[&pw;]</xsl:template>"
           "</xsl:stylesheet>";
  };
  struct Case {
    const char* what;
    std::string doctype;
  };
  const Case kCases[] = {
      {"an external entity",
       "<!DOCTYPE xsl:stylesheet [<!ENTITY pw SYSTEM "
       "\"file:///etc/passwd\">]>"},
      {"an external parameter entity that declares one",
       "<!DOCTYPE xsl:stylesheet [<!ENTITY % dichiara SYSTEM \"file://" +
           (dir / "dichiara.ent") + "\"> %dichiara;]>"},
      {"an external DTD subset", "<!DOCTYPE xsl:stylesheet SYSTEM \"file://" +
                                     (dir / "esterno.dtd") + "\">"},
  };
  ViewRequest request;
  request.stylesheet_path = dir / "foglio.xsl";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(request.stylesheet_path, stylesheet(c.doctype));
    try {
      const std::string page = RenderXml(Invoice(), request);
      ADD_FAILURE() << "no error, page: " << page;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), "EViewError");
      EXPECT_EQ(e.message(), "Stylesheet \"" + request.stylesheet_path +
                                 "\" refers to an external entity or DTD, "
                                 "which the view never loads");
    }
  }
  // Internal entities are the stylesheet's own text: expanded as always.
  WriteFile(request.stylesheet_path,
            stylesheet("<!DOCTYPE xsl:stylesheet [<!ENTITY pw \"nostro\">]>"));
  EXPECT_EQ(RenderXml(Invoice(), request), "[nostro]");
}

TEST(ViewTest, StylesheetsCanNeitherReadNorWriteFiles) {
  TempDir dir;
  WriteFile(dir / "secret.txt", "<secret>do not show</secret>");
  struct Case {
    const char* what;
    std::string body;  // inside the template of "/"
  };
  const Case kCases[] = {
      {"document() of a file",
       "<xsl:copy-of select=\"document('" + (dir / "secret.txt") + "')\"/>"},
      {"document() of a name from the invoice",
       "<xsl:copy-of select=\"document(//*[local-name()='Causale'])\"/>"},
      {"xsl:document writes a file", "<xsl:document href=\"" +
                                         (dir / "written.html") +
                                         "\">x</xsl:document>"},
      {"saxon:output writes a file",
       "<saxon:output href=\"" + (dir / "written.html") +
           "\" xmlns:saxon=\"http://icl.com/saxon\">x</saxon:output>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / "style.xsl",
              "<xsl:stylesheet version=\"1.0\" "
              "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
              "extension-element-prefixes=\"saxon\" "
              "xmlns:saxon=\"http://icl.com/saxon\">"
              "<xsl:template match=\"/\"><out>" +
                  c.body + "</out></xsl:template></xsl:stylesheet>");
    ViewRequest request;
    request.stylesheet_path = dir / "style.xsl";
    const std::string xml = Invoice({{"{{CAUSALE}}", dir / "secret.txt"}});
    std::string html;
    try {
      html = RenderXml(xml, request);
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), "EViewError");
    }
    EXPECT_EQ(html.find("do not show"), std::string::npos);
    EXPECT_FALSE(testing::Exists(dir / "written.html"));
  }
}

}  // namespace
}  // namespace quillovar
