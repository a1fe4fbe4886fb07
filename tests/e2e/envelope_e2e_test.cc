// The built program over signed envelopes: every form unwrapped into the XML
// file beside the envelope, byte for byte, then the invoice step on it; the
// errors that end a run; and the real envelopes of tests/data/corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "envelope/envelope_testing.h"
#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::BreakCertificate;
using testing::DataPath;
using testing::EncodeBase64;
using testing::Exists;
using testing::Files;
using testing::FilesIn;
using testing::Lines;
using testing::ListFolder;
using testing::ReadFile;
using testing::ReportHead;
using testing::RunQuillovar;
using testing::RunResult;
using testing::SampleInvoice;
using testing::SignDer;
using testing::Signer;
using testing::TempDir;
using testing::WithCrLf;
using testing::WriteFile;

std::vector<std::string> Report(const std::string& kind,
                                const std::string& message) {
  return {"Exception " + kind + " in module quillovar at 00000000.", message};
}

// Every CR LF line end preceded by a blank.
std::string WithBlankBeforeLineEnds(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r') out += ' ';
    out += c;
  }
  return out;
}

// The attachments the program writes for xml given as a plain ".xml" file:
// what every envelope of the same content must give too.
Files AttachmentsOfPlain(const std::string& xml) {
  TempDir dir;
  WriteFile(dir / "plain.xml", xml);
  const RunResult r = RunQuillovar({"plain.xml"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  return FilesIn(dir / "plain");
}

TEST(EnvelopeE2E, BundledSampleGivesItsXmlAndBothAttachments) {
  TempDir dir;
  const std::string envelope =
      ReadFile(DataPath("../../examples/IT01234567890_00001.xml.p7m"));
  WriteFile(dir / "IT01234567890_00001.xml.p7m", envelope);
  const RunResult r = RunQuillovar({"IT01234567890_00001.xml.p7m"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(dir / "IT01234567890_00001.xml"), SampleInvoice());
  EXPECT_EQ(ReadFile(dir / "IT01234567890_00001.xml.p7m"), envelope);
  const Files attachments = FilesIn(dir / "IT01234567890_00001");
  EXPECT_EQ(ListFolder(dir / "IT01234567890_00001"),
            (std::vector<std::string>{"ddt.txt", "fattura.pdf"}));
  EXPECT_EQ(attachments, AttachmentsOfPlain(SampleInvoice()));
  EXPECT_TRUE(attachments.at("fattura.pdf").starts_with("%PDF-1.4"));
}

TEST(EnvelopeE2E, EveryFormIsUnwrappedThenItsAttachmentsWritten) {
  const std::string xml = WithCrLf(SampleInvoice());
  const Files attachments = AttachmentsOfPlain(xml);
  Signer& signer = Signer::Get();
  const std::string der = SignDer(xml);
  const std::string bom = "\xEF\xBB\xBF";
  struct Row {
    const char* rule;
    std::string envelope;
  };
  const std::vector<Row> rows = {
      {"DER", der},
      {"DER of indefinite length",
       signer.Sign(xml, "-nodetach -binary -stream -outform DER")},
      {"PEM", signer.Sign(xml, "-nodetach -binary -outform PEM")},
      {"S/MIME opaque, first line MIME-Version: 1.0",
       signer.Sign(xml, "-nodetach -binary -outform SMIME")},
      {"S/MIME multipart/signed", signer.Sign(xml, "-binary -outform SMIME")},
      {"Base64 text on one line", EncodeBase64(der)},
      {"Base64 text in CR LF lines after a byte order mark",
       bom + WithCrLf(EncodeBase64(der, 76))},
      {"Base64 text on one line, then a blank and LF",
       EncodeBase64(der) + " \n"},
      {"Base64 text in lines ending in a blank before CR LF",
       WithBlankBeforeLineEnds(WithCrLf(EncodeBase64(der, 76)))},
      {"signed twice", SignDer(der)},
      {"a certificate libcrypto refuses", BreakCertificate(der)},
      {"plain XML named .p7m", xml},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TempDir dir;
    WriteFile(dir / "f.xml.p7m", row.envelope);
    const RunResult r = RunQuillovar({"f.xml.p7m"}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(ReadFile(dir / "f.xml") == xml);
    EXPECT_EQ(FilesIn(dir / "f"), attachments);
    // The envelope stays as it was, and no temporary file is left anywhere.
    EXPECT_TRUE(ReadFile(dir / "f.xml.p7m") == row.envelope);
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{"f", "f.xml", "f.xml.p7m"}));
  }
  const std::string program_folder = testing::QuillovarBinary().substr(
      0, testing::QuillovarBinary().rfind('/') + 1);
  EXPECT_FALSE(Exists(program_folder + "quillovar.tmp.p7m"));
}

TEST(EnvelopeE2E, TheXmlFileIsNamedAfterTheEnvelope) {
  const std::string xml = SampleInvoice();
  const struct {
    const char* envelope;
    std::string bytes;
    const char* xml_file;
    const char* rule;
  } cases[] = {
      {"fattura.p7m", SignDer(xml), "fattura.xml",
       "without .xml, one is added so that file and folder do not clash"},
      {"x.XML.P7M", SignDer(xml), "x.XML", "the last extension goes"},
      {"x.xml.p7m.p7m", SignDer(SignDer(xml)), "x.xml",
       "signed twice: every trailing .p7m goes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    TempDir dir;
    WriteFile(dir / c.envelope, c.bytes);
    const RunResult r = RunQuillovar({c.envelope}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string folder(c.xml_file, std::string(c.xml_file).rfind('.'));
    std::vector<std::string> names = {c.envelope, folder, c.xml_file};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListFolder(dir.path()), names);
    EXPECT_EQ(ReadFile(dir / c.xml_file), xml);
    EXPECT_EQ(ListFolder(dir / folder),
              (std::vector<std::string>{"ddt.txt", "fattura.pdf"}));
  }
}

// Most signed files are not invoices: a signed PDF or text keeps its own
// name, whole, and is no invoice; an envelope named as an invoice keeps the
// invoice's rules whatever it holds.
TEST(EnvelopeE2E, ASignedDocumentOfAnotherKindKeepsItsOwnName) {
  const std::string pdf = "%PDF-1.4\n1 0 obj <<>> endobj\n%%EOF\n";
  const std::string not_invoice = "Non \xC3\xA8 una Fattura Elettronica.\n";
  const std::string text =
      ReadFile(DataPath("corpus/php-p7m-reader/OK.txt.p7m"));
  // Blanks may stand before the root where no XML declaration does.
  const std::string blanks_first =
      "\xEF\xBB\xBF \r\n" +
      SampleInvoice().substr(SampleInvoice().find("?>") + 2);
  const struct {
    const char* rule;
    const char* envelope;
    std::string bytes;
    std::vector<std::string> args;
    std::string written;  // the file the content is written to
    std::string content;  // what it holds ("": the signed text)
    std::string out;
  } cases[] = {
      {"a signed PDF",
       "contratto.pdf.p7m",
       SignDer(pdf),
       {},
       "contratto.pdf",
       pdf,
       not_invoice},
      {"signed twice, and asked for a page, a rename and a move it cannot "
       "make",
       "contratto.pdf.p7m.p7m",
       SignDer(SignDer(pdf)),
       {"/v", "/r"},
       "contratto.pdf",
       pdf,
       not_invoice},
      {"no extension left", "x.p7m", SignDer(pdf), {}, "x", pdf, not_invoice},
      {"a real signed text with a byte after the envelope",
       "OK.txt.p7m",
       text,
       {},
       "OK.txt",
       "",
       not_invoice},
      {"XML after a byte order mark and blanks is an invoice's content",
       "x.pdf.p7m",
       SignDer(blanks_first),
       {},
       "x.pdf.xml",
       blanks_first,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    TempDir dir;
    WriteFile(dir / c.envelope, c.bytes);
    std::vector<std::string> args = c.args;
    args.push_back(c.envelope);
    const RunResult r = RunQuillovar(args, dir.path());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    const std::string content =
        c.content.empty()
            ? Signer::Get().OpenSsl("cms -verify -noverify -binary -inform DER",
                                    c.bytes)
            : c.content;
    EXPECT_TRUE(ReadFile(dir / c.written) == content);
    if (c.out.empty()) continue;  // an invoice: its folder too
    std::vector<std::string> names = {c.envelope, c.written};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListFolder(dir.path()), names);
  }
  // Named as an invoice, the content goes to the XML file as it always did.
  TempDir dir;
  WriteFile(dir / "x.xml.p7m", SignDer(pdf));
  const RunResult r = RunQuillovar({"x.xml.p7m"}, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReportHead(r)[0], Report("EDOMParseError", "")[0]);
  EXPECT_EQ(ReadFile(dir / "x.xml"), pdf);
}

TEST(EnvelopeE2E, ErrorsEndTheRunWithTheirReport) {
  const std::string xml = SampleInvoice();
  struct Row {
    const char* rule;
    std::string envelope;
    std::vector<std::string> report;
  };
  const std::vector<Row> rows = {
      {"an empty envelope file", "",
       Report("EStringListError", "List index out of bounds (0).")},
      {"Base64 text of a wrong length", EncodeBase64(SignDer(xml)) + "A",
       Report("EJVCLException", "Base64: Incorrect string format.")},
      {"a file in no envelope form", "Fattura n. 12/2019\n",
       Report("EOpenSSL", "Unable to read PKCS7 file.")},
      {"a signature without its content",
       Signer::Get().Sign(xml, "-binary -outform DER"),
       Report("EOpenSSL", "PKCS7 has no content.")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TempDir dir;
    WriteFile(dir / "f.xml.p7m", row.envelope);
    const RunResult r = RunQuillovar({"f.xml.p7m"}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReportHead(r), row.report);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"f.xml.p7m"});
  }
}

// Nesting deeper than is unwrapped ends the run before anything is written:
// the content would still be an envelope, not the invoice.
TEST(EnvelopeE2E, ATooDeeplyNestedEnvelopeKeepsTheEarlierXmlFile) {
  std::string envelope = SampleInvoice();
  for (int i = 0; i < 5; ++i) envelope = SignDer(envelope);
  TempDir dir;
  WriteFile(dir / "f.xml.p7m", envelope);
  WriteFile(dir / "f.xml", "earlier");
  const RunResult r = RunQuillovar({"f.xml.p7m"}, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      ReportHead(r),
      Report("EOpenSSL", "Too many nested PKCS7 envelopes (more than 4)."));
  EXPECT_EQ(ReadFile(dir / "f.xml"), "earlier");
  EXPECT_EQ(ListFolder(dir.path()),
            (std::vector<std::string>{"f.xml", "f.xml.p7m"}));
}

TEST(EnvelopeE2E, AnXmlFileThatCannotBeCreated) {
  TempDir dir;
  WriteFile(dir / "f.xml.p7m", SignDer(SampleInvoice()));
  testing::Shell("mkdir " + (dir / "f.xml"));  // a folder in the way
  const RunResult r = RunQuillovar({"f.xml.p7m"}, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReportHead(r), Report("EOpenSSL", "Error creating output file."));
  EXPECT_EQ(ListFolder(dir.path()),
            (std::vector<std::string>{"f.xml", "f.xml.p7m"}));
}

TEST(EnvelopeE2E, AFailedWriteKeepsTheEarlierXmlFileWhole) {
  TempDir dir;
  const std::string xml =
      SampleInvoice() + "<!-- " + std::string(20000, '.') + " -->\n";
  WriteFile(dir / "f.xml.p7m", SignDer(xml));
  WriteFile(dir / "f.xml", "earlier");
  testing::RunOptions limited;
  limited.before_exec_shell = "trap '' XFSZ; ulimit -f 8;";  // 8 KiB files
  const RunResult r = RunQuillovar({"f.xml.p7m"}, dir.path(), limited);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReportHead(r),
            Report("EWriteError", "Cannot write file \"" + (dir / "f.xml") +
                                      "\". File too large."));
  EXPECT_EQ(ReadFile(dir / "f.xml"), "earlier");
  EXPECT_EQ(ListFolder(dir.path()),
            (std::vector<std::string>{"f.xml", "f.xml.p7m"}));
}

// Real envelopes published by others (tests/data/corpus/PROVENANCE.tsv). The
// content each should give is what the openssl command line extracts,
// computed here; a damaged envelope gives its content where only bytes after
// the content are wrong, and an error where the content itself is broken.
TEST(EnvelopeE2E, CorpusEnvelopesGiveWhatOpensslExtracts) {
  const std::string erkhk = "fatturaelettronicaphp/IT00484960588_ERKHK.xml.p7m";
  const std::string net31 = "fatturaelettronica-net/IT02182030391_31.xml.p7m";
  const std::string zip = "000267590730122583.zip";
  const std::string not_invoice = "Non \xC3\xA8 una Fattura Elettronica.\n";
  struct Row {
    const char* rule;
    std::string file;        // under tests/data/corpus
    std::string inform;      // with openssl's options to extract the content
    std::string source;      // the file openssl extracts from, if not file
    int code;                // and the invoice step's outcome on the content:
    std::string out;         //   its output,
    std::string error_kind;  //   the kind of its error report,
    std::string attachment;  //   the attachment it writes.
  };
  const std::vector<Row> rows = {
      {"a qualified signature, 1024-byte chunks", erkhk, "DER", "", 0, "", "",
       zip},
      {"the same with a wrong final end-of-contents byte: content whole",
       "fatturaelettronicaphp/invalid.xml.p7m", "DER", erkhk, 0, "", "", zip},
      {"1000-byte chunks, indefinite lengths, a BOM inside", net31, "DER", "",
       0, "", "", ""},
      {"the same as one Base64 line",
       "fatturaelettronica-net/IT02182030391_31.Base64.xml.p7m", "DER", net31,
       0, "", "", ""},
      {"the same as Base64 in CR LF lines",
       "fatturaelettronica-net/IT02182030391_31.Base64.CRLF.xml.p7m", "DER",
       net31, 0, "", "", ""},
      {"a text, not XML, and a byte after the envelope",
       "php-p7m-reader/OK.txt.p7m", "DER", "", 1, "", "EDOMParseError", ""},
      {"XML that is no invoice; content digest wrong, which we do not check",
       "asn1crypto/cms-signed-indefinite-length.der", "DER -nosigs", "", 0,
       not_invoice, "", ""},
      {"PEM labelled CMS around a text", "asn1crypto/cms-signed.pem", "PEM", "",
       1, "", "EDOMParseError", ""},
      {"PEM labelled PKCS7 around a text", "asn1crypto/pkcs7-signed.pem", "PEM",
       "", 1, "", "EDOMParseError", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TempDir dir;
    const std::string envelope = ReadFile(DataPath("corpus/" + row.file));
    WriteFile(dir / "a.xml.p7m", envelope);
    const RunResult r = RunQuillovar({"a.xml.p7m"}, dir.path());
    EXPECT_EQ(r.code, row.code) << r.err;
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(Lines(r.err).empty() ? "" : Lines(r.err)[0],
              row.error_kind.empty() ? "" : Report(row.error_kind, "")[0]);
    const std::string signed_content = Signer::Get().OpenSsl(
        "cms -verify -noverify -binary -inform " + row.inform,
        row.source.empty() ? envelope
                           : ReadFile(DataPath("corpus/" + row.source)));
    ASSERT_FALSE(signed_content.empty());
    EXPECT_TRUE(ReadFile(dir / "a.xml") == signed_content);
    if (!row.attachment.empty()) {
      EXPECT_EQ(ListFolder(dir / "a"),
                std::vector<std::string>{row.attachment});
    }
  }
}

TEST(EnvelopeE2E, CorpusEnvelopesWithABrokenContentAreUnreadable) {
  for (const std::string file :
       {"IT02182030391_31_tampered.xml.p7m",  // a chunk no longer fits
        "IT02182030391_31_tampered.Base64.xml.p7m"}) {  // mangled as text
    SCOPED_TRACE(file);
    TempDir dir;
    WriteFile(dir / "a.xml.p7m",
              ReadFile(DataPath("corpus/fatturaelettronica-net/" + file)));
    const RunResult r = RunQuillovar({"a.xml.p7m"}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReportHead(r), Report("EOpenSSL", "Unable to read PKCS7 file."));
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.xml.p7m"});
  }
}

}  // namespace
}  // namespace quillovar
