// The built program over real invoices that others published (see
// tests/data/corpus/PROVENANCE.tsv): each must end as it should, renamed
// after its own supplier, date and number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::ListFolder;
using testing::ReadFile;
using testing::RunQuillovar;
using testing::TempDir;

struct CorpusCase {
  const char* file;  // under tests/data/corpus
  // Exit status the run must end with.
  int code;
  // The whole standard output, compared exactly; empty for the cases that succeed.
  const char* out;
  const char* new_name;  // after /r; nullptr when the file keeps its name
  const char* report;    // second line of the report, or nullptr
};

// Each renamed name is the file's stem followed by the supplier and the first body's date and
// number. The last four rows are not invoices: they end with exit code 7 or 1 instead and leave
// the file as it was.
const CorpusCase kCases[] = {
    {"official-ade-via-simevo/IT01234567890_FPA01.xml", 0, "",
     "IT01234567890_FPA01 ALPHA SRL 2017-01-18 123", nullptr},
    {"official-ade-via-simevo/IT01234567890_FPA02.xml", 0, "",
     "IT01234567890_FPA02 ALPHA SRL 2017-01-18 123", nullptr},
    // Two bodies: the first one's date and number.
    {"official-ade-via-simevo/IT01234567890_FPA03.xml", 0, "",
     "IT01234567890_FPA03 ALPHA SRL 2017-01-18 12", nullptr},
    {"official-ade-via-simevo/IT01234567890_FPR01.xml", 0, "",
     "IT01234567890_FPR01 SOCIETA' ALPHA SRL 2014-12-18 123", nullptr},
    {"official-ade-via-simevo/IT01234567890_FPR02.xml", 0, "",
     "IT01234567890_FPR02 SOCIETA' ALPHA SRL 2014-12-18 123", nullptr},
    {"official-ade-via-simevo/IT01234567890_FPR03.xml", 0, "",
     "IT01234567890_FPR03 SOCIETA' ALPHA SRL 2014-12-18 123", nullptr},
    {"simevo/IT01234567890_FPR04.xml", 0, "",
     "IT01234567890_FPR04 SOCIETA' ALPHA SRL 2014-12-18 123", nullptr},
    {"simevo/random/01.xml", 0, "", "01 ipsum es 7753-87-63 pariatu", nullptr},
    {"simevo/malicious/jumbo_Causale.xml", 0, "",
     "jumbo_Causale ALPHA SRL 2017-01-18 123", nullptr},
    {"fatturaelettronica-net/IT01234567890_FPA02.xml", 0, "",
     "IT01234567890_FPA02 SOCIETA' ALPHA SRL 2014-12-18 123", nullptr},
    {"fatturaelettronica-net/IT02182030391_32.xml", 0, "",
     "IT02182030391_32 Azienda di esempio 2017-01-27 3", nullptr},
    {"fatturaelettronica-net/IT02182030391_32.windows-1252.xml", 0, "",
     "IT02182030391_32.windows-1252 Azienda di esempio 2017-01-27 3", nullptr},
    {"fatturaelettronicaphp/IT01234567890_11001.xml", 0, "",
     "IT01234567890_11001 SOCIETA' ALPHA SRL 2014-12-18 123", nullptr},
    {"fatturaelettronicaphp/ESEMPIO TD24.xml", 0, "",
     "ESEMPIO TD24 ACME SRL 2021-02-24 90", nullptr},
    // Declared windows-1252 but written in UTF-8: read as declared.
    {"gobl-fatturapa/invoice-windows1252.xml", 0, "",
     "invoice-windows1252 M\xC3\x82\xC2\xAA"
     "F. Services 2025-01-23 1",
     nullptr},
    {"gobl-fatturapa/invoice-simple.xml", 0, "",
     "invoice-simple M\xC2\xAA"
     "F. Services 2023-03-02 SAMPLE-001",
     nullptr},
    {"gobl-fatturapa/invoice-fund-contribution-mixed-retention.xml", 0, "",
     "invoice-fund-contribution-mixed-retention ROSSI GIANCARLO 2025-08-21 "
     "SAMPLE-003",
     nullptr},
    {"php-validatore/ok_ITHVQWPH73P42H501Y_X0024.xml", 0, "",
     "ok_ITHVQWPH73P42H501Y_X0024 HIVEQ WINPHON 2018-05-14 9876", nullptr},
    {"php-validatore/ok_bug_attribute_with_space.xml", 0, "",
     "ok_bug_attribute_with_space SOCIETA' ALPHA SRL 2014-12-18 123", nullptr},
    {"python-a38/unicode.xml", 0, "",
     "unicode Ast\xC3\xA9rix le Gaulois 2019-02-14 1", nullptr},
    {"python-a38/dati_trasporto.xml", 0, "",
     "dati_trasporto Test denominazione 2019-01-01 1", nullptr},
    // A simplified invoice: the supplier's name straight under
    // CedentePrestatore.
    {"fatturaelettronica-net/IT01234567890_FSM10.xml", 0, "",
     "IT01234567890_FSM10 SOCIETA' ALPHA SRL 2019-01-01 123", nullptr},
    // Not invoices: the message, then the rename has nothing to rename.
    // The external entity names /etc/passwd; it is never read.
    {"simevo/malicious/entity_expansion.xml", 7,
     "Non \xC3\xA8 una Fattura Elettronica.\n"
     "Errore durante il cambio di nome: 2\n",
     nullptr, nullptr},
    {"simevo/malicious/billion_laughs.xml", 1, "", nullptr,
     "limit on input amplification factor (from DTD and entities) breached"},
    {"simevo/invalid/malformed.xml", 1, "", nullptr, "unclosed token"},
    {"php-validatore/invalid_xml_tags.xml", 1, "", nullptr, "unclosed token"},
};

// Every case runs in its own fresh folder, so no file left by one case can change the next one's
// listing.
TEST(CorpusE2E, EveryPlainInvoiceEndsAsItShould) {
  for (const CorpusCase& c : kCases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const std::string source =
        testing::DataPath(std::string("corpus/") + c.file);
    // The base name after the last slash: "simevo/random/01.xml" gives "01.xml", which is the name
    // the program is handed.
    const std::string name = source.substr(source.rfind('/') + 1);
    testing::WriteFile(dir / name, ReadFile(source));
    // Runs with /r and with the folder as the working folder, so the file is named relatively and
    // the rename happens in place.
    const testing::RunResult r = RunQuillovar({"/r", name}, dir.path());
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    // When no report is expected, standard error must be entirely empty, not merely free of an
    // exception line.
    if (c.report == nullptr) {
      EXPECT_EQ(r.err, "");
    } else {
      const std::vector<std::string> lines = testing::Lines(r.err);
      // Guards the index below; a failed ASSERT returns from the whole test, so the cases after it
      // are not run.
      ASSERT_GE(lines.size(), 2u);
      // The first line is the same for every parse failure; only the second line, the reason,
      // varies from case to case.
      EXPECT_EQ(lines[0],
                "Exception EDOMParseError in module quillovar at 00000000.");
      EXPECT_EQ(lines[1], c.report);
    }
    if (c.new_name == nullptr) {
      // Nothing was renamed: the folder still holds only the copy, with no attachment folder
      // beside it.
      EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{name});
    } else {
      const std::string new_name = c.new_name;
      // The rename leaves exactly the attachment folder and the XML under the new name; the
      // original name is gone.
      EXPECT_EQ(ListFolder(dir.path()),
                (std::vector<std::string>{new_name, new_name + ".xml"}));
      // A plain XML file is renamed, not rewritten, so its bytes must equal the source's.
      EXPECT_EQ(ReadFile(dir / (new_name + ".xml")), ReadFile(source));
    }
  }
}

// The one sample with an attachment: compared with what coreutils' base64
// makes of the element's text.
TEST(CorpusE2E, AttachmentMatchesAnIndependentDecode) {
  TempDir dir;
  const std::string xml =
      ReadFile(testing::DataPath("corpus/simevo/IT01234567890_FPR04.xml"));
  testing::WriteFile(dir / "inv.xml", xml);
  // 12 is the length of "<Attachment>", so start points at the first base64 character; the text
  // ends at the first closing tag.
  const size_t start = xml.find("<Attachment>") + 12;
  testing::WriteFile(dir / "text.b64",
                     xml.substr(start, xml.find("</Attachment>") - start));
  // -i makes base64 skip bytes outside its alphabet, such as line breaks inside the element,
  // giving an independent decode to compare with.
  testing::Shell("base64 -d -i " + dir / "text.b64" + " > " + dir / "expected");

  // Without /r the attachment folder takes the file's stem, so the attachment of inv.xml lands in
  // inv/.
  const testing::RunResult r = RunQuillovar({"inv.xml"}, dir.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ListFolder(dir / "inv"), std::vector<std::string>{"LogoA.jpg"});
  const std::string logo = ReadFile(dir / "inv/LogoA.jpg");
  // The size is checked first, so a short or long decode fails with a readable count before the
  // byte comparison.
  EXPECT_EQ(logo.size(), 9900u);
  EXPECT_EQ(logo, ReadFile(dir / "expected"));
}

}  // namespace
}  // namespace quillovar
