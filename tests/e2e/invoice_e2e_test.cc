// The built program over plain XML invoices: run sequence, invoice step and
// attachment extraction, checked by exit code, output lines and the files
// written, byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/testing/testing.h"

namespace quillovar {
namespace {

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
using testing::TempDir;
using testing::WriteFile;

// sizeof kPdf counts the NUL the literal adds, so subtracting 1 gives the 21 visible bytes.
// Building the string with an explicit length keeps the embedded \x00, where a NUL-terminated copy
// would stop at it.
constexpr char kPdf[] = "%PDF-1.4 fake\n\x00\x01\xFF end";
const std::string kPdfBytes(kPdf, sizeof kPdf - 1);

// Encodes the bytes itself as Base64 in 76-character lines. An empty name or format leaves that
// element out entirely, so tests can build blocks with no NomeAttachment or no FormatoAttachment.
std::string Block(const std::string& name, const std::string& bytes,
                  const std::string& format = "") {
  std::string block = "<Allegati>";
  if (!name.empty()) block += "<NomeAttachment>" + name + "</NomeAttachment>";
  if (!format.empty()) {
    block += "<FormatoAttachment>" + format + "</FormatoAttachment>";
  }
  return block + "<Attachment>" + EncodeBase64(bytes, 76) +
         "</Attachment></Allegati>";
}

// Puts the supplier's names under CedentePrestatore/DatiAnagrafici/Anagrafica, the path the rename
// step reads in an ordinary invoice.
std::string Supplier(const std::string& anagrafica) {
  return "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici>"
         "<Anagrafica>" +
         anagrafica +
         "</Anagrafica>"
         "</DatiAnagrafici></CedentePrestatore></FatturaElettronicaHeader>";
}

// By default the header names a company, so renaming works unless a test replaces it. Passing ""
// gives an invoice with no header, and root changes the root element's name, case or kind.
std::string Invoice(const std::string& body_content,
                    const std::string& header =
                        Supplier("<Denominazione>Rossi Srl</Denominazione>"),
                    const std::string& root = "p:FatturaElettronica") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root +
         " xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/"
         "v1.2\" versione=\"FPR12\">\n" +
         header + "\n<FatturaElettronicaBody>\n" + body_content +
         "\n</FatturaElettronicaBody>\n</" + root + ">\n";
}

// The defaults supply the date and number that appear in the renamed names below; the number's
// slash is cleaned to '-'.
std::string DatiGenerali(const std::string& date = "2019-05-23",
                         const std::string& number = "12/2019") {
  return "<DatiGenerali><DatiGeneraliDocumento><TipoDocumento>TD01"
         "</TipoDocumento><Data>" +
         date + "</Data><Numero>" + number +
         "</Numero></DatiGeneraliDocumento></DatiGenerali>";
}

// Each TEST_F gets a fresh temporary folder. Q runs the program with that folder as its working
// directory, and Path joins a name onto it.
class InvoiceE2E : public ::testing::Test {
 protected:
  RunResult Q(const std::vector<std::string>& args) {
    return RunQuillovar(args, dir_.path());
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  TempDir dir_;
};

// A run without arguments prints the usage on standard output, not standard error, and exits with
// code 1.
TEST_F(InvoiceE2E, UsageWithoutArguments) {
  const RunResult r = Q({});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{
                "Quillovar 1.4",
                "Estrae gli allegati da una fattura elettronica, eventualmente "
                "rimuovendo la firma.",
                "Attenzione: sovrascrive SENZA AVVISARE!",
                "Uso: Quillovar [/a] [/s] [r] nomefile",
                "/a : apre il file .xml usando il programma predefinito",
                "/s : sposta il file nella cartella impostata nel file .ini",
                "/r : rinominca il xile xml e la cartella aggiungendo "
                "RagioneSociale, DataFattura e NumeroFattura"}));
  EXPECT_EQ(r.err, "");
}

// Files named like switches ("--help", "-r") and a folder named folder.xml test how arguments are
// scanned. Code 2 means no existing file was found, 4 means a wrong extension, and 0 means a run.
// Each ignored name is warned about on standard error, one line each.
TEST_F(InvoiceE2E, ArgumentScanAndNotFoundLine) {
  WriteFile(Path("one.xml"), Invoice(Block("a.txt", "A")));
  WriteFile(Path("two.xml"), Invoice(Block("b.txt", "B")));
  WriteFile(Path("--help"), Invoice(Block("h.txt", "H")));
  WriteFile(Path("-r"), Invoice(Block("r.txt", "R")));
  testing::Shell("mkdir " + Path("folder.xml"));
  // Prefix of the standard-error line written for each argument that is ignored.
  const std::string kIgnored = "Avviso: argomento ignorato: ";
  struct {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string folder_written;  // empty: none
    std::string err;
    const char* rule;
  } cases[] = {
      {{"nope.xml"},
       2,
       "Errore: il file <nope.xml> non esiste.\n",
       "",
       "",
       "the missing name is shown as typed"},
      {{"/a", "/R"},
       2,
       "Errore: il file <> non esiste.\n",
       "",
       "",
       "only switches: an empty name"},
      {{"-a", "nope.xml"},
       2,
       "Errore: il file <nope.xml> non esiste.\n",
       "",
       "",
       "-a is the switch /a, and the first name is shown"},
      {{"-r"},
       2,
       "Errore: il file <> non esiste.\n",
       "",
       "",
       "before --, -r is the switch even when a file has that name"},
      {{"--", "-r"},
       4,
       "Errore: il file deve essere .xml oppure .xml.p7m\n",
       "",
       "",
       "after --, a file named -r is the file"},
      {{"--", "/r", "one.xml"},
       0,
       "",
       "one",
       kIgnored + "/r\n",
       "after --, /r is a name like any other"},
      {{"--", "--", "two.xml"},
       0,
       "",
       "two",
       kIgnored + "--\n",
       "only the first -- ends the switches; a second one is a name"},
      {{"folder.xml"},
       2,
       "Errore: il file <folder.xml> non esiste.\n",
       "",
       "",
       "a folder is not a file"},
      {{"nope.xml", "two.xml"},
       0,
       "",
       "two",
       kIgnored + "nope.xml\n",
       "a later existing name is used, the others are said to be ignored"},
      {{"one.xml", "two.xml", "one.xml"},
       0,
       "",
       "one",
       kIgnored + "two.xml\n" + kIgnored + "one.xml\n",
       "the first existing name wins; a second mention is ignored too"},
      {{"--help"},
       4,
       "Errore: il file deve essere .xml oppure .xml.p7m\n",
       "",
       "",
       "a file named --help is the file, not a request for help"},
  };
  // Each case first removes the one and two folders, so the Exists checks see only what that
  // case's run wrote.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    testing::Shell("rm -rf " + Path("one") + " " + Path("two"));
    const RunResult r = Q(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // folder_written names the single folder that must exist after the case, or neither when it is
    // empty.
    EXPECT_EQ(Exists(Path("one")), c.folder_written == "one");
    EXPECT_EQ(Exists(Path("two")), c.folder_written == "two");
  }
}

// Help and version answer on standard output with code 0, only when they are
// the one argument besides switches, before any "--", and no file has their
// name. The help is the full one, not the usage text of a run without
// arguments.
TEST_F(InvoiceE2E, HelpAndVersion) {
  // The usage text is kept to show that --help prints something different from it.
  const RunResult usage = Q({});
  EXPECT_EQ(usage.code, 1);
  const RunResult help = Q({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Quillovar 1.4\n")) << help.out;
  EXPECT_NE(help.out, usage.out);
  // "-h" and "/?" still ask for help when a switch precedes them, because switches do not count as
  // arguments. All three spellings print the same text.
  for (const char* ask : {"-h", "/?"}) {
    SCOPED_TRACE(ask);
    const RunResult r = Q({"/r", ask});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, help.out);
    EXPECT_EQ(r.err, "");
  }
  const RunResult version = Q({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.err, "");
  const std::vector<std::string> lines = Lines(version.out);
  ASSERT_EQ(lines.size(), 1u);
  // The version line must report OpenSSL major version 3 and contain an expat_ version string.
  EXPECT_TRUE(lines[0].starts_with("Quillovar 1.4 (OpenSSL 3.")) << lines[0];
  EXPECT_NE(lines[0].find(", expat_"), std::string::npos) << lines[0];

  // With two candidates neither acts as a request: the first is taken as the file name, and no
  // such file exists.
  const RunResult two = Q({"--help", "--version"});
  EXPECT_EQ(two.code, 2);
  EXPECT_EQ(two.out, "Errore: il file <--help> non esiste.\n");

  // After "--", "--version" is only a file name.
  const RunResult after_end = Q({"--", "--version"});
  EXPECT_EQ(after_end.code, 2);
  EXPECT_EQ(after_end.out, "Errore: il file <--version> non esiste.\n");
}

// The .xml extension is matched ignoring case, a name with a blank works, and the folder takes the
// name without its extension. Any other extension gives code 4 and no folder.
TEST_F(InvoiceE2E, ExtensionDecidesTheStep) {
  WriteFile(Path("UPPER.XML"), Invoice(Block("a.txt", "A")));
  WriteFile(Path("notes.txt"), Invoice(Block("a.txt", "A")));
  WriteFile(Path("with blank.xml"), Invoice(Block("a.txt", "A")));
  RunResult r = Q({"UPPER.XML"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(FilesIn(Path("UPPER")), (Files{{"a.txt", "A"}}));
  r = Q({"with blank.xml"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(FilesIn(Path("with blank")), (Files{{"a.txt", "A"}}));
  r = Q({"notes.txt"});
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.out, "Errore: il file deve essere .xml oppure .xml.p7m\n");
  EXPECT_FALSE(Exists(Path("notes")));
}

// For "in/sub/...xml", removing ".xml" leaves "in/sub/..", which is the folder "in". The hostile
// attachment named altra.xml would then replace the other invoice there. Every name here must be
// refused with code 4 before any file is written.
TEST_F(InvoiceE2E, ANameWithoutAStemIsRefusedBeforeAnythingIsWritten) {
  // Another invoice beside them, which an attachment named like it must not
  // replace: "in/.xml" would write its attachments into "in/" itself.
  const std::string other = Invoice(Block("b.txt", "B"));
  const std::string hostile = Invoice(Block("altra.xml", "overwritten"));
  // Each name has either no stem or one made only of dots, with one or more extensions of either
  // kind and in either case.
  for (const char* name :
       {".xml", "..xml", "...xml", ".XML", ".p7m", ".xml.p7m", "...p7m",
        "...xml.p7m", "..xml.p7m.p7m"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    testing::Shell("mkdir '" + (dir / "in") + "' '" + (dir / "in/sub") + "'");
    WriteFile(dir / "in/altra.xml", other);
    // A .p7m that holds plain XML is read as its own content.
    WriteFile(dir / (std::string("in/sub/") + name), hostile);
    const RunResult r =
        RunQuillovar({std::string("in/sub/") + name}, dir.path());
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.out, "Errore: il file deve essere .xml oppure .xml.p7m\n");
    // "in" must still hold only altra.xml and sub, and sub only the refused file.
    EXPECT_EQ(ListFolder(dir / "in"),
              (std::vector<std::string>{"altra.xml", "sub"}));
    EXPECT_EQ(ListFolder(dir / "in/sub"), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(dir / "in/altra.xml"), other);
  }
}

// One invoice per row; the attachment folder must hold exactly `files`.
struct AttachmentCase {
  // Markup placed between the FatturaElettronicaBody tags.
  std::string body;
  // Exact standard output expected from the run.
  std::string out;
  // Every file the attachment folder must hold, by name and bytes; an empty set also matches a
  // folder that was never made.
  Files files;
  const char* rule;
};

// Each case is a separate invN.xml in the fixture's one folder, so its attachment folder invN
// holds only that case's files.
TEST_F(InvoiceE2E, AttachmentBlocks) {
  // Short 8-character lines with CR LF breaks give the decoder many line ends to skip inside one
  // attachment.
  const std::string crlf_base64 = [] {
    std::string s = EncodeBase64(kPdfBytes, 8);
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  }();
  // A bad Base64 block is reported on standard output by its 1-based position among the blocks
  // walked, and the run goes on with code 0. For duplicate names, a number a block already owns is
  // skipped. In the last case, a.pdf, a (2).pdf and a.pdf give a.pdf, a (2).pdf and a (3).pdf. The
  // fourth block, a (2).pdf again, becomes a (2) (2).pdf, and the fifth, a.pdf, skips the taken
  // (3) and gets a (4).pdf.
  const AttachmentCase cases[] = {
      {Block("fattura.pdf", kPdfBytes) + Block("ddt.pdf", "DDT"),
       "",
       {{"fattura.pdf", kPdfBytes}, {"ddt.pdf", "DDT"}},
       "two blocks"},
      {Block("documento", "D", "PDF"),
       "",
       {{"documento.PDF", "D"}},
       "a name without a dot takes the format"},
      {Block("documento", "D"),
       "",
       {{"documento.", "D"}},
       "no format leaves a trailing dot"},
      {Block("a/b:c.pdf", "D", "PDF"),
       "",
       {{"a-b_c.pdf", "D"}},
       "names are cleaned and cannot leave the folder"},
      {"<Allegati><nomeattachment>x.txt</nomeattachment><ATTACHMENT>"
       "eA==</ATTACHMENT></Allegati>",
       "",
       {{"x.txt", "x"}},
       "child names ignore case"},
      {"<allegati><NomeAttachment>x.txt</NomeAttachment><Attachment>eA=="
       "</Attachment></allegati>",
       "",
       {},
       "the block name is exact"},
      {"<Allegati><NomeAttachment>x.pdf</NomeAttachment><Attachment>" +
           crlf_base64 + "</Attachment></Allegati>",
       "",
       {{"x.pdf", kPdfBytes}},
       "Base64 over CR LF lines"},
      {"<Allegati><NomeAttachment>x.txt</NomeAttachment><Attachment>TW Fu"
       "</Attachment></Allegati>",
       "L'allegato 1 non è codificato Base64 correttamente.\n",
       {},
       "blanks without a line break count"},
      {Block("a.pdf", "A") +
           "<Allegati><NomeAttachment>b.pdf</NomeAttachment>"
           "<Attachment>TWFuT</Attachment></Allegati>" +
           Block("c.pdf", "C"),
       "L'allegato 2 non è codificato Base64 correttamente.\n",
       {{"a.pdf", "A"}, {"c.pdf", "C"}},
       "a bad block is skipped, the run goes on"},
      {"<Allegati><NomeAttachment>b.pdf</NomeAttachment><Attachment>TWFu\n"
       "TWFuT\n</Attachment></Allegati>" +
           Block("c.pdf", "C"),
       "L'allegato 1 non è codificato Base64 correttamente.\n",
       {{"c.pdf", "C"}},
       "a bad text found out at its end leaves nothing behind"},
      {"<Allegati><NomeAttachment>..</NomeAttachment><Attachment>TWFuT"
       "</Attachment></Allegati>",
       "L'allegato 1 non è codificato Base64 correttamente.\n",
       {},
       "bad Base64 is reported before its file could fail"},
      {"<Allegati><Attachment>eA==</Attachment><NomeAttachment>x.txt"
       "</NomeAttachment></Allegati>",
       "",
       {},
       "the content must follow the name"},
      {"<Allegati><NomeAttachment>x.txt</NomeAttachment><Attachment>eA=="
       "</Attachment><Attachment>eQ==</Attachment></Allegati>",
       "",
       {{"x.txt", "x"}},
       "a name serves one content only"},
      {Block("a.txt", "A") +
           "<Altro><NomeAttachment>b.txt</NomeAttachment>"
           "<Attachment>eA</Attachment></Altro>" +
           Block("c.txt", "C"),
       "L'allegato 2 non è codificato Base64 correttamente.\n",
       {{"a.txt", "A"}, {"c.txt", "C"}},
       "siblings after the first block are walked and counted too"},
      // Empty elements are valid in invoices and must not stop the run.
      {"<Allegati><NomeAttachment>x.txt</NomeAttachment><Attachment/>"
       "</Allegati>" +
           Block("y.txt", "Y"),
       "L'allegato 1 non è codificato Base64 correttamente.\n",
       {{"y.txt", "Y"}},
       "an empty Attachment is bad Base64"},
      {"<Allegati><NomeAttachment/><Attachment>eA==</Attachment></Allegati>",
       "",
       {},
       "an empty name writes nothing"},
      {"<Allegati><NomeAttachment>doc</NomeAttachment><FormatoAttachment/>"
       "<Attachment>eA==</Attachment></Allegati>",
       "",
       {{"doc.", "x"}},
       "an empty format is no format"},
      // Two attachments of one invoice never overwrite each other.
      {Block("fattura.pdf", "1") + Block("fattura.pdf", "2") +
           Block("fattura", "3", "pdf"),
       "",
       {{"fattura.pdf", "1"},
        {"fattura (2).pdf", "2"},
        {"fattura (3).pdf", "3"}},
       "duplicate names are numbered"},
      {Block("a.pdf", "1") + Block("a (2).pdf", "2") + Block("a.pdf", "3") +
           Block("a (2).pdf", "4") + Block("a.pdf", "5"),
       "",
       {{"a.pdf", "1"},
        {"a (2).pdf", "2"},
        {"a (3).pdf", "3"},
        {"a (2) (2).pdf", "4"},
        {"a (4).pdf", "5"}},
       "a number already taken by a name of its own is skipped"},
  };
  // n numbers the files inv1.xml, inv2.xml and so on, one per case.
  int n = 0;
  for (const AttachmentCase& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string name = "inv" + std::to_string(++n);
    WriteFile(Path(name + ".xml"), Invoice(c.body));
    const RunResult r = Q({name + ".xml"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(FilesIn(Path(name)), c.files);
  }
}

// A stranger's small invoice must not keep the program busy: numbering
// same-named attachments is linear. 20,000 blocks took 21 s of processor
// time when every block counted up from 2 again.
TEST_F(InvoiceE2E, ManySameNamedAttachmentsAreNumberedInLinearTime) {
  // All 20,000 blocks are named a.txt, so the folder must end with a.txt through a (20000).txt. A
  // limit of 10 seconds of processor time kills a run whose numbering grows quadratically, and the
  // kill fails the code check.
  constexpr int kBlocks = 20000;
  std::string body;
  for (int i = 0; i < kBlocks; ++i) body += Block("a.txt", "x");
  WriteFile(Path("many.xml"), Invoice(body));
  testing::RunOptions options;
  options.before_exec_shell = "ulimit -t 10;";  // seconds of processor time
  const RunResult r = RunQuillovar({"many.xml"}, dir_.path(), options);
  EXPECT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> names = ListFolder(Path("many"));
  // Exactly one file per block: the numbering never gives two blocks the same name, and it never
  // drops one.
  ASSERT_EQ(names.size(), size_t{kBlocks});
  EXPECT_TRUE(Exists(Path("many/a.txt")));
  EXPECT_TRUE(Exists(Path("many/a (20000).txt")));
}

// An a.txt left from before, and a second run, must not push the numbering on. Each run numbers
// only against names it wrote itself, so the earlier a.txt is replaced, and the second run ends
// with the same two files as the first.
TEST_F(InvoiceE2E, RunningTwiceReplacesFilesWithoutNumbering) {
  WriteFile(Path("x.xml"), Invoice(Block("a.txt", "A") + Block("a.txt", "B")));
  testing::Shell("mkdir " + Path("x") + " && echo old > " + Path("x/a.txt"));
  EXPECT_EQ(Q({"x.xml"}).code, 0);
  EXPECT_EQ(Q({"x.xml"}).code, 0);
  EXPECT_EQ(FilesIn(Path("x")), (Files{{"a.txt", "A"}, {"a (2).txt", "B"}}));
}

// Without /r: the root name is matched ignoring case, and any other root prints the "not an
// invoice" line with no folder. FatturaElettronicaBody is matched exactly, and only the first body
// is read; the folder is made even with nothing to extract.
TEST_F(InvoiceE2E, InvoiceStepWithoutRenaming) {
  struct {
    std::string xml;
    std::string out;
    bool folder;
    Files files;
    const char* rule;
  } cases[] = {
      {Invoice(Block("a.txt", "A"), "", "fatturaelettronica"),
       "",
       true,
       {{"a.txt", "A"}},
       "the root name ignores case"},
      {Invoice(Block("a.txt", "A"), "", "FATTURAELETTRONICA"),
       "",
       true,
       {{"a.txt", "A"}},
       "the root name ignores case"},
      {Invoice(Block("a.txt", "A"), "", "Fattura"),
       "Non è una Fattura Elettronica.\n",
       false,
       {},
       "not an invoice"},
      {Invoice(Block("a.txt", "A"), ""),
       "",
       true,
       {{"a.txt", "A"}},
       "without renaming the header is not needed"},
      {"<p:FatturaElettronica xmlns:p='urn:x'><fatturaElettronicaBody>" +
           Block("a.txt", "A") +
           "</fatturaElettronicaBody>"
           "</p:FatturaElettronica>",
       "",
       false,
       {},
       "the body lookup is exact: nothing happens"},
      {"<FatturaElettronica><FatturaElettronicaBody>" + Block("a.txt", "A") +
           "</FatturaElettronicaBody><FatturaElettronicaBody>" +
           Block("b.txt", "B") +
           "</FatturaElettronicaBody></FatturaElettronica>",
       "",
       true,
       {{"a.txt", "A"}},
       "only the first body counts"},
      {Invoice(DatiGenerali()),
       "",
       true,
       {},
       "the folder is made even without attachments"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string name = "inv" + std::to_string(++n);
    WriteFile(Path(name + ".xml"), c.xml);
    const RunResult r = Q({name + ".xml"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    // folder separates an empty folder that was made from one that never was, which the empty
    // Files set alone cannot tell apart.
    EXPECT_EQ(Exists(Path(name)), c.folder);
    EXPECT_EQ(FilesIn(Path(name)), c.files);
  }
}

// The header of a simplified invoice: the supplier's names straight under
// CedentePrestatore.
std::string SimplifiedHeader(const std::string& names) {
  // In a simplified invoice the supplier's names sit directly under CedentePrestatore, with no
  // DatiAnagrafici or Anagrafica level.
  return "<FatturaElettronicaHeader><CedentePrestatore>" + names +
         "</CedentePrestatore></FatturaElettronicaHeader>";
}

// With /r, the file and folder are renamed to the stem, supplier, date and number joined by
// blanks. Each part is cleaned: '/' becomes '-', and ':' and '"' become '_'. For example, the
// number "A:1" gives "A_1", and the supplier "\"AB\" s/n" gives "_AB_ s-n". Whenever any part is
// missing, the run ends with code 7, the rename error on standard output and nothing written. The
// supplier lookup path depends on the root: a simplified root with an Anagrafica header fails.
TEST_F(InvoiceE2E, RenamingAfterSupplierDateAndNumber) {
  struct {
    std::string xml;
    int code;
    std::string out;
    std::string new_name;  // empty: the file keeps its name
    const char* rule;
  } cases[] = {
      {Invoice(DatiGenerali() + Block("fattura.pdf", "P")), 0, "",
       "inv Rossi Srl 2019-05-23 12-2019", "a company"},
      {Invoice(DatiGenerali(), Supplier("<Nome>Mario</Nome><Cognome>Rossi"
                                        "</Cognome>")),
       0, "", "inv Rossi Mario 2019-05-23 12-2019", "a person: surname first"},
      {Invoice(DatiGenerali("23/05/2019", "A:1")), 0, "",
       "inv Rossi Srl 23-05-2019 A_1", "date and number are cleaned"},
      {Invoice(DatiGenerali(), Supplier("<Denominazione>\"AB\" s/n"
                                        "</Denominazione>")),
       0, "", "inv _AB_ s-n 2019-05-23 12-2019", "the supplier is cleaned"},
      {Invoice(DatiGenerali() + Block("a.txt", "A"),
               Supplier("<Nome>Mario</Nome>")),
       7, "Errore durante il cambio di nome: 2\n", "",
       "a person without a surname: nothing written, rename fails"},
      {Invoice(DatiGenerali(), "", "Fattura"), 7,
       "Non è una Fattura Elettronica.\nErrore durante il cambio di nome: 2\n",
       "", "not an invoice, then the rename fails"},
      {Invoice(Block("a.txt", "A")), 7, "Errore durante il cambio di nome: 2\n",
       "", "no date and number"},
      {Invoice(DatiGenerali() + Block("a.txt", "A"),
               SimplifiedHeader("<Denominazione>Bianchi Srl</Denominazione>"),
               "p:FatturaElettronicaSemplificata"),
       0, "", "inv Bianchi Srl 2019-05-23 12-2019",
       "a simplified invoice: the company straight under CedentePrestatore"},
      {Invoice(DatiGenerali(),
               SimplifiedHeader("<Cognome>Bianchi</Cognome><Nome>Anna</Nome>"),
               "FatturaElettronicaSemplificata"),
       0, "", "inv Bianchi Anna 2019-05-23 12-2019",
       "a simplified invoice: a person straight under CedentePrestatore"},
      {Invoice(DatiGenerali(),
               Supplier("<Denominazione>Bianchi Srl"
                        "</Denominazione>"),
               "p:FatturaElettronicaSemplificata"),
       7, "Errore durante il cambio di nome: 2\n", "",
       "a simplified invoice has no Anagrafica to look into"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    TempDir dir;
    WriteFile(dir / "inv.xml", c.xml);
    const RunResult r = RunQuillovar({"/r", "inv.xml"}, dir.path());
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    // A failed rename leaves only inv.xml: not even the attachments of a valid block are written.
    if (c.new_name.empty()) {
      EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"inv.xml"});
    } else {
      EXPECT_EQ(ListFolder(dir.path()),
                (std::vector<std::string>{c.new_name, c.new_name + ".xml"}));
      // The renamed XML holds the original bytes; the file is renamed, not rewritten.
      EXPECT_EQ(ReadFile(dir / (c.new_name + ".xml")), c.xml);
    }
  }
}

// The second pass starts from the already-renamed file. Its name must come out unchanged, not with
// the supplier, date and number appended again, and the attachments are rewritten in place.
TEST_F(InvoiceE2E, RenamingTwiceKeepsTheName) {
  const std::string xml = Invoice(DatiGenerali() + Block("a.txt", "A"));
  const std::string renamed = "inv Rossi Srl 2019-05-23 12-2019";
  WriteFile(Path("inv.xml"), xml);
  for (const std::string& name : {std::string("inv.xml"), renamed + ".xml"}) {
    SCOPED_TRACE(name);
    const RunResult r = Q({"/r", name});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ListFolder(dir_.path()),
              (std::vector<std::string>{renamed, renamed + ".xml"}));
    EXPECT_EQ(ReadFile(Path(renamed + ".xml")), xml);
    EXPECT_EQ(FilesIn(Path(renamed)), (Files{{"a.txt", "A"}}));
  }
}

// Each error ends the run with code 1, nothing on standard output, and a report on standard error
// that starts with the exception header. files_after shows how far the run got: the attachment
// folder exists for errors raised while writing, and with /r the rename happens before the failing
// attachment.
TEST_F(InvoiceE2E, ErrorsEndWithTheReport) {
  struct {
    std::vector<std::string> args;
    std::string xml;
    std::vector<std::string> report;
    std::vector<std::string> files_after;
    const char* rule;
  } cases[] = {
      {{"inv.xml"},
       "<?xml version=\"1.0\"?>\n<p:FatturaElettronica>",
       {"Exception EDOMParseError in module quillovar at 00000000.",
        "unbound prefix"},
       {"inv.xml"},
       "not well-formed"},
      // With renaming, the real error is shown rather than a failed rename.
      {{"/r", "inv.xml"},
       "<FatturaElettronica><x></FatturaElettronica>",
       {"Exception EDOMParseError in module quillovar at 00000000.",
        "mismatched tag"},
       {"inv.xml"},
       "not well-formed, renaming"},
      {{"/r", "inv.xml"},
       Invoice(DatiGenerali("2019-05-23", "")),
       {"Exception EVariantTypeCastError in module quillovar at 00000000.",
        "Could not convert variant of type (Null) into type (String)."},
       {"inv.xml"},
       "an empty number"},
      {{"/r", "inv.xml"},
       Invoice(DatiGenerali("<b>1</b>")),
       {"Exception EXMLDocError in module quillovar at 00000000.",
        "Element does not contain a single text node."},
       {"inv.xml"},
       "a date with element children"},
      {{"inv.xml"},
       Invoice(Block("..", "A")),
       {"Exception EFCreateError in module quillovar at 00000000."},
       {"inv", "inv.xml"},
       "'..' cannot be a file"},
      {{"inv.xml"},
       Invoice(Block(std::string(300, 'n') + ".pdf", "A")),
       {"Exception EFCreateError in module quillovar at 00000000."},
       {"inv", "inv.xml"},
       "a name too long for the file system"},
      {{"inv.xml"},
       Invoice("<Allegati><NomeAttachment><b>x</b></NomeAttachment>"
               "</Allegati>"),
       {"Exception EXMLDocError in module quillovar at 00000000.",
        "Element does not contain a single text node."},
       {"inv", "inv.xml"},
       "a name with element children"},
      // Once the new name is known the file is renamed, then the error shows.
      {{"/r", "inv.xml"},
       Invoice(DatiGenerali() + Block(".", "A")),
       {"Exception EFCreateError in module quillovar at 00000000."},
       {"inv Rossi Srl 2019-05-23 12-2019",
        "inv Rossi Srl 2019-05-23 12-2019.xml"},
       "renamed before the report"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    TempDir dir;
    WriteFile(dir / "inv.xml", c.xml);
    const RunResult r = RunQuillovar(c.args, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> head = ReportHead(r);
    // Resizing cuts the report to the expected number of lines, so cases that list only the header
    // do not compare the message lines after it.
    head.resize(c.report.size());
    EXPECT_EQ(head, c.report) << r.err;
    // Every report, whatever its length, ends with a period and an empty line.
    EXPECT_TRUE(r.err.ends_with(".\n\n")) << r.err;
    EXPECT_EQ(ListFolder(dir.path()), c.files_after);
  }
}

// A parse error report gives the message, then "Line:" with the 1-based line number, then that
// source line with its leading blanks kept, ending in a period and an empty line.
TEST_F(InvoiceE2E, ParseErrorReportShowsLineAndSource) {
  WriteFile(Path("inv.xml"), "<FatturaElettronica>\n  <a></b>\n");
  const RunResult r = Q({"inv.xml"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "Exception EDOMParseError in module quillovar at 00000000.\n"
            "mismatched tag\nLine: 2\n  <a></b>.\n\n");
}

// The quoted line comes from the invoice, the report goes to a terminal:
// escape sequences in it (a window title, a cleared screen, green text
// that says all is well) arrive as U+FFFD, not as commands.
TEST_F(InvoiceE2E, ParseErrorReportQuotesNoTerminalControls) {
  WriteFile(Path("inv.xml"),
            "<FatturaElettronica>\n"
            "<a>\x1B]0;tutto ok\x07\x1B[2J\x1B[32mtutto ok</a>\n");
  const RunResult r = Q({"inv.xml"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "Exception EDOMParseError in module quillovar at 00000000.\n"
            "not well-formed (invalid token)\nLine: 2\n"
            "<a>\uFFFD]0;tutto ok\uFFFD\uFFFD[2J\uFFFD[32mtutto ok</a>.\n\n");
}

// The 20,000-byte attachment exceeds the 8 KiB file size limit set by the shell. With SIGXFSZ
// ignored, the write fails with an error instead of killing the process. The earlier big.bin must
// keep its bytes, and the folder must hold no other file.
TEST_F(InvoiceE2E, AFailedWriteKeepsTheEarlierAttachmentWhole) {
  WriteFile(Path("inv.xml"),
            Invoice(Block("big.bin", std::string(20000, 'z'))));
  testing::Shell("mkdir " + Path("inv") + " && printf earlier > " +
                 Path("inv/big.bin"));
  testing::RunOptions limited;
  limited.before_exec_shell = "trap '' XFSZ; ulimit -f 8;";  // 8 KiB files
  const RunResult r = RunQuillovar({"inv.xml"}, dir_.path(), limited);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReportHead(r),
            (std::vector<std::string>{
                "Exception EWriteError in module quillovar at 00000000.",
                "Cannot write file \"" + Path("inv/big.bin") +
                    "\". File too large."}));
  EXPECT_EQ(FilesIn(Path("inv")), (Files{{"big.bin", "earlier"}}));
}

// Writes to /dev/full fail as if the disk were full. The non-invoice root makes the program print
// a line on standard output, and that failed write must end the run with code 1 and a report.
TEST_F(InvoiceE2E, OutputThatCannotBeWrittenIsAnError) {
  WriteFile(Path("inv.xml"), Invoice(Block("a.txt", "A"), "", "Fattura"));
  testing::RunOptions full;
  full.stdout_path = "/dev/full";
  const RunResult r = RunQuillovar({"inv.xml"}, dir_.path(), full);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "Exception EInOutError in module quillovar at 00000000.\n"
            "Disk full.\n\n");
}

// The bundled sample, a real-world shape: prefix p:, two Allegati blocks
// (one named without an extension), date and number to rename after.
TEST(InvoiceE2ESample, RenamedAndBothAttachmentsWritten) {
  // Runs the bundled sample with /r: the file and folder get the renamed name, the XML keeps its
  // bytes, and both attachments are written.
  TempDir dir;
  const std::string xml =
      ReadFile(testing::DataPath("../../examples/IT01234567890_00001.xml"));
  WriteFile(dir / "IT01234567890_00001.xml", xml);
  const RunResult r =
      RunQuillovar({"/r", "IT01234567890_00001.xml"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string renamed =
      "IT01234567890_00001 Rossi Srl 2019-05-23 12-2019";
  EXPECT_EQ(ListFolder(dir.path()),
            (std::vector<std::string>{renamed, renamed + ".xml"}));
  EXPECT_EQ(ReadFile(dir / (renamed + ".xml")), xml);
  const testing::Files files = testing::FilesIn(dir / renamed);
  EXPECT_EQ(ListFolder(dir / renamed),
            (std::vector<std::string>{"ddt.txt", "fattura.pdf"}));
  // Checking the PDF's header and trailer shows that the whole attachment was decoded, including
  // its last line.
  EXPECT_TRUE(files.at("fattura.pdf").starts_with("%PDF-1.4\n"));
  EXPECT_TRUE(files.at("fattura.pdf").ends_with("%%EOF\n"));
  EXPECT_EQ(files.at("ddt.txt"),
            "Documento di trasporto n. 7 del 22/05/2019\nColli: 3\n"
            "Peso: 12,5 kg\n");
}

}  // namespace
}  // namespace quillovar
