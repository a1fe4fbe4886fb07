// The invoice step on small invoices in a temporary folder: what it reports
// to its events and when, and what it returns.
#include "invoice/invoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::EncodeBase64;
using testing::ListFolder;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Records each event with the files the attachment folder held at that
// moment, so that a test sees when it came.
class RecordedEvents : public InvoiceEvents {
 public:
  explicit RecordedEvents(std::string folder) : folder_(std::move(folder)) {}

  void NotAnInvoice() override { events.push_back("not an invoice"); }
  void AttachmentNotDecoded(int block_number) override {
    std::string event = "block " + std::to_string(block_number) + " after";
    for (const std::string& name : ListFolder(folder_)) event += " " + name;
    events.push_back(event);
  }

  std::vector<std::string> events;

 private:
  std::string folder_;
};

std::string Invoice(const std::string& allegati) {
  return "<p:FatturaElettronica xmlns:p='urn:p'><FatturaElettronicaHeader>"
         "<CedentePrestatore><DatiAnagrafici><Anagrafica>"
         "<Denominazione>Rossi Srl</Denominazione></Anagrafica>"
         "</DatiAnagrafici></CedentePrestatore></FatturaElettronicaHeader>"
         "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>"
         "<Data>2024-03-05</Data><Numero>7</Numero>"
         "</DatiGeneraliDocumento></DatiGenerali>" +
         allegati + "</FatturaElettronicaBody></p:FatturaElettronica>";
}

std::string Block(const std::string& name, const std::string& content) {
  return "<Allegati><NomeAttachment>" + name + "</NomeAttachment><Attachment>" +
         content + "</Attachment></Allegati>";
}

// "block/ordinal name -> file (size) outcome" for each record.
std::vector<std::string> Show(const std::vector<AttachmentRecord>& records) {
  static const char* const kOutcomes[] = {"written", "not Base64", "no name",
                                          "no content"};
  std::vector<std::string> out;
  for (const AttachmentRecord& r : records) {
    out.push_back(std::to_string(r.block_number) + "/" +
                  std::to_string(r.element_ordinal) + " " + r.name + " [" +
                  r.format + "|" + r.description + "] -> " + r.file_name +
                  " (" + std::to_string(r.size) + ") " +
                  kOutcomes[static_cast<int>(r.outcome)]);
  }
  return out;
}

TEST(ProcessInvoice, NotAnInvoiceIsReportedAndWritesNothing) {
  TempDir dir;
  WriteFile(dir / "x.xml", "<Ordine><Allegati/></Ordine>");
  RecordedEvents events(dir / "x");
  const InvoiceStep step = ProcessInvoice(
      dir / "x.xml", {.rename = true, .read_summary = true}, events);
  EXPECT_FALSE(step.error);
  EXPECT_EQ(events.events, std::vector<std::string>{"not an invoice"});
  EXPECT_EQ(step.kind, InvoiceKind::kNotAnInvoice);
  EXPECT_FALSE(step.new_name);
  EXPECT_FALSE(step.summary);
  EXPECT_EQ(step.attachment_folder, "");
  EXPECT_TRUE(step.attachments.empty());
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"x.xml"});
}

TEST(ProcessInvoice, AnUndecodableBlockIsReportedBetweenTheFilesAroundIt) {
  // The comment counts in the block numbers of the message, not in the
  // element ordinals.
  TempDir dir;
  const std::string xml =
      Invoice(Block("a.txt", EncodeBase64("uno")) + "<!-- nota -->" +
              Block("b.txt", "non base64!") + Block("c.txt", "YQ=="));
  WriteFile(dir / "x.xml", xml);
  RecordedEvents events(dir / "x");
  const InvoiceStep step = ProcessInvoice(dir / "x.xml", {}, events);
  EXPECT_FALSE(step.error);
  EXPECT_EQ(events.events, std::vector<std::string>{"block 3 after a.txt"});
  EXPECT_EQ(step.kind, InvoiceKind::kOrdinary);
  EXPECT_EQ(Show(step.attachments), (std::vector<std::string>{
                                        "1/0 a.txt [|] -> a.txt (3) written",
                                        "3/1 b.txt [|] ->  (0) not Base64",
                                        "4/2 c.txt [|] -> c.txt (1) written",
                                    }));
  EXPECT_EQ(ListFolder(dir / "x"),
            (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(step.attachment_folder, dir / "x");
  // The bytes parsed come back, so that nobody reads the file again.
  EXPECT_EQ(step.xml_bytes.view(), xml);
}

TEST(ProcessInvoice, EveryAttachmentOfEveryBlockIsRecorded) {
  TempDir dir;
  WriteFile(
      dir / "x.xml",
      Invoice(
          // Same names get numbers; a name without a dot gets the format.
          Block("fattura.pdf", "YQ==") +
          "<Allegati><NomeAttachment>fattura.pdf</NomeAttachment>"
          "<FormatoAttachment>PDF</FormatoAttachment>"
          "<DescrizioneAttachment>Copia</DescrizioneAttachment>"
          "<Attachment>YWI=</Attachment>"
          // A second Attachment in one block has no name of its own; a
          // third has, and takes the block's format into its file name.
          "<Attachment>YQ==</Attachment>"
          "<NomeAttachment>bis</NomeAttachment>"
          "<Attachment>YQ==</Attachment></Allegati>" +
          "<Allegati><NomeAttachment>nota</NomeAttachment>"
          "<FormatoAttachment>TXT</FormatoAttachment>"
          "<Attachment>YQ==</Attachment></Allegati>" +
          // A block with nothing to write, and an empty Attachment.
          "<Allegati><NomeAttachment>vuoto.pdf</NomeAttachment></Allegati>" +
          Block("niente.pdf", "")));
  RecordedEvents events(dir / "x Rossi Srl 2024-03-05 7");
  const InvoiceStep step =
      ProcessInvoice(dir / "x.xml", {.rename = true}, events);
  EXPECT_FALSE(step.error);
  EXPECT_EQ(step.new_name, dir / "x Rossi Srl 2024-03-05 7.xml");
  EXPECT_EQ(step.attachment_folder, dir / "x Rossi Srl 2024-03-05 7");
  EXPECT_EQ(Show(step.attachments),
            (std::vector<std::string>{
                "1/0 fattura.pdf [|] -> fattura.pdf (1) written",
                "2/1 fattura.pdf [PDF|Copia] -> fattura (2).pdf (2) written",
                // Each text goes into the record of the next Attachment.
                "2/1  [|] ->  (0) no name",
                "2/1 bis [|] -> bis.PDF (1) written",
                "3/2 nota [TXT|] -> nota.TXT (1) written",
                "4/3 vuoto.pdf [|] ->  (0) no content",
                "5/4 niente.pdf [|] ->  (0) not Base64",
            }));
  EXPECT_EQ(events.events,
            std::vector<std::string>{"block 5 after bis.PDF fattura (2).pdf "
                                     "fattura.pdf nota.TXT"});
  EXPECT_EQ(ReadFile(dir / "x Rossi Srl 2024-03-05 7/fattura (2).pdf"), "ab");
}

TEST(ProcessInvoice, TheSummaryIsReadOnlyWhenAskedFor) {
  TempDir dir;
  WriteFile(dir / "x.xml", Invoice(""));
  RecordedEvents events(dir / "x");
  EXPECT_FALSE(ProcessInvoice(dir / "x.xml", {}, events).summary);
  const InvoiceStep step =
      ProcessInvoice(dir / "x.xml", {.read_summary = true}, events);
  ASSERT_TRUE(step.summary);
  EXPECT_EQ(PartyName(step.summary->supplier), "Rossi Srl");
  ASSERT_EQ(step.summary->bodies.size(), 1u);
  EXPECT_EQ(step.summary->bodies[0].number, "7");
}

TEST(ProcessInvoice, GivenContentIsParsedAndHandedBack) {
  TempDir dir;
  const std::string xml = Invoice(Block("a.txt", "YQ=="));
  RecordedEvents events(dir / "x");
  const InvoiceStep step =
      ProcessInvoice(dir / "x.xml", {}, events, FileBytes(xml));
  EXPECT_FALSE(step.error);
  EXPECT_EQ(step.xml_bytes.view(), xml);
  EXPECT_EQ(ListFolder(dir / "x"), std::vector<std::string>{"a.txt"});
}

TEST(ProcessInvoice, TheDocumentIsKeptOnlyWhenAskedForAndReadsAfterTheStep) {
  TempDir dir;
  // A long run, which the tree keeps as a view of the bytes read.
  const std::string base64 = EncodeBase64(std::string(3000, 'z'));
  const std::string xml = Invoice(Block("a.txt", base64));
  WriteFile(dir / "x.xml", xml);
  struct Case {
    const char* what;
    bool given;  // the bytes given, or read from the file
    bool keep;
  };
  const Case kCases[] = {
      {"read from the file, kept", false, true},
      {"given, kept", true, true},
      {"not asked for", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RecordedEvents events(dir / "x");
    const InvoiceStep step =
        c.given
            ? ProcessInvoice(dir / "x.xml", {.keep_document = c.keep}, events,
                             FileBytes(xml))
            : ProcessInvoice(dir / "x.xml", {.keep_document = c.keep}, events);
    EXPECT_FALSE(step.error);
    ASSERT_EQ(step.document != nullptr, c.keep);
    if (!c.keep) continue;
    const XmlNode* attachment =
        Descend(step.document->root(),
                {"FatturaElettronicaBody", "Allegati", "Attachment"});
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->Value(), base64);
  }
  // A step that ends with an error hands back no document.
  WriteFile(dir / "bad.xml", "<a></b>");
  RecordedEvents events(dir / "bad");
  const InvoiceStep step =
      ProcessInvoice(dir / "bad.xml", {.keep_document = true}, events);
  EXPECT_TRUE(step.error);
  EXPECT_EQ(step.document, nullptr);
}

}  // namespace
}  // namespace quillovar
