// The built program with the readable view: /v, Visualizza and FoglioStile,
// with /r and /a, and what a failing stylesheet leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::EncodeBase64;
using testing::Exists;
using testing::ListFolder;
using testing::ReadFile;
using testing::ReportHead;
using testing::RunOptions;
using testing::RunQuillovar;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

// An invoice whose two attachments share a name: the second is written as
// "fattura (2).pdf", and the page must link to that name.
std::string Invoice() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<p:FatturaElettronica versione="FPR12" xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2">
<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici>
<Anagrafica><Denominazione>Rossi Srl</Denominazione></Anagrafica></DatiAnagrafici>
</CedentePrestatore></FatturaElettronicaHeader>
<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>
<TipoDocumento>TD01</TipoDocumento><Divisa>EUR</Divisa><Data>2019-05-23</Data>
<Numero>12/2019</Numero><ImportoTotaleDocumento>122.00</ImportoTotaleDocumento>
</DatiGeneraliDocumento></DatiGenerali>
<Allegati><NomeAttachment>fattura.pdf</NomeAttachment><DescrizioneAttachment>Copia</DescrizioneAttachment><Attachment>)" +
         EncodeBase64("%PDF-1 uno") + R"(</Attachment></Allegati>
<Allegati><NomeAttachment>fattura.pdf</NomeAttachment><Attachment>)" +
         EncodeBase64("%PDF-1 due") + R"(</Attachment></Allegati>
</FatturaElettronicaBody></p:FatturaElettronica>
)";
}

constexpr char kRenamed[] = "x Rossi Srl 2019-05-23 12-2019";

// A working folder with x.xml, a settings file named by QUILLOVAR_INI in a
// folder of its own, and a stand-in xdg-open that records its arguments.
class ViewE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((root_ / "here").c_str(), 0755);
    mkdir((root_ / "conf").c_str(), 0755);
    mkdir((root_ / "opener").c_str(), 0755);
    WriteFile(Here("x.xml"), Invoice());
    testing::WriteStandInOpener(root_ / "opener");
  }

  std::string Here(const std::string& name) const {
    return root_ / ("here/" + name);
  }

  void Settings(const std::string& lines) {
    WriteFile(root_ / "conf/quillovar.ini", "[Opzioni]\n" + lines);
  }

  RunResult Run(const std::vector<std::string>& args,
                std::vector<std::string> env = {}) const {
    RunOptions options;
    options.env = {"QUILLOVAR_INI=" + (root_ / "conf/quillovar.ini"),
                   "PATH=" + (root_ / "opener") + ":/usr/bin:/bin",
                   "OPENED=" + (root_ / "opened")};
    options.env.insert(options.env.end(), env.begin(), env.end());
    return RunQuillovar(args, root_ / "here", options);
  }

  std::string Opened() const {
    return testing::WaitForFile(root_ / "opened").value_or("<none>");
  }

  TempDir root_;
};

TEST_F(ViewE2eTest, WritesThePageBesideTheXmlWithLinksToTheFilesWritten) {
  const RunResult r = Run({"/V", "x.xml"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ListFolder(Here("x")),
            (std::vector<std::string>{"fattura (2).pdf", "fattura.pdf"}));
  const std::string page = ReadFile(Here("x.html"));
  EXPECT_NE(page.find("<span class=\"numero\">12/2019</span>"),
            std::string::npos);
  EXPECT_NE(page.find("href=\"x/fattura.pdf\""), std::string::npos);
  EXPECT_NE(page.find("href=\"x/fattura%20%282%29.pdf\""), std::string::npos);
  EXPECT_EQ(ListFolder(root_ / "here"),
            (std::vector<std::string>{"x", "x.html", "x.xml"}));
}

TEST_F(ViewE2eTest, EachBlockLinksItsOwnFileWhateverLiesBetween) {
  // libxml2 merges the two CDATA sections into one node, where the program's
  // own reader sees two: counting nodes, the fattura.pdf block linked to
  // payload.html, which the same invoice wrote.
  std::string xml = Invoice();
  const std::string blocks =
      "<Allegati><NomeAttachment>a.txt</NomeAttachment><Attachment>" +
      EncodeBase64("a") +
      "</Attachment></Allegati><![CDATA[]]><![CDATA[]]>"
      "<Allegati><NomeAttachment>payload.html</NomeAttachment><Attachment>" +
      EncodeBase64("<p>altro</p>") +
      "</Attachment></Allegati>"
      "<Allegati><NomeAttachment>fattura.pdf</NomeAttachment><Attachment>" +
      EncodeBase64("%PDF-1") + "</Attachment></Allegati>";
  const size_t first = xml.find("<Allegati>");
  xml.replace(first, xml.find("</FatturaElettronicaBody>") - first, blocks);
  WriteFile(Here("c.xml"), xml);
  const RunResult r = Run({"/v", "c.xml"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string page = ReadFile(Here("c.html"));
  for (const char* name : {"a.txt", "payload.html", "fattura.pdf"}) {
    SCOPED_TRACE(name);
    const std::string link = std::string("<a href=\"c/") + name +
                             "\" class=\"allegato\">" + name + "</a>";
    EXPECT_NE(page.find(link), std::string::npos);
  }
}

TEST_F(ViewE2eTest, VisualizzaSwitchesTheViewOnAndOff) {
  struct Case {
    const char* what;
    const char* settings;
    std::vector<std::string> args;
    bool page;
  };
  const Case kCases[] = {
      // Without /v or the key nothing changes.
      {"neither", "", {"x.xml"}, false},
      {"the key alone", "Visualizza=1\n", {"x.xml"}, true},
      // A number like the other switch keys: 0 overrides /v.
      {"the key off over /v", "Visualizza=0\n", {"/v", "x.xml"}, false},
      {"a key that is no number leaves /v",
       "Visualizza=si\n",
       {"/v", "x.xml"},
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::remove(Here("x.html").c_str());
    Settings(c.settings);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Exists(Here("x.html")), c.page);
  }
}

TEST_F(ViewE2eTest, WithRenameThePageTakesTheNewName) {
  const RunResult r = Run({"/r", "/v", "x.xml"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string page = ReadFile(Here(std::string(kRenamed) + ".html"));
  EXPECT_NE(page.find("href=\"x%20Rossi%20Srl%202019-05-23%2012-2019/"
                      "fattura.pdf\""),
            std::string::npos);
  EXPECT_FALSE(Exists(Here("x.html")));
}

TEST_F(ViewE2eTest, WithOpenThePageIsOpened) {
  const RunResult r = Run({"/a", "/r", "/v", "x.xml"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Opened(), std::string(kRenamed) + ".html\n");
}

TEST_F(ViewE2eTest, FoglioStileIsTakenFromTheSettingsFilesFolder) {
  WriteFile(root_ / "conf/mio.xsl", R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">Numero <xsl:value-of select="//Numero"/></xsl:template>
</xsl:stylesheet>
)");
  struct Case {
    const char* what;
    std::string value;
    std::vector<std::string> env;
  };
  const Case kCases[] = {
      {"relative to the settings file", "mio.xsl", {}},
      {"absolute", root_ / "conf/mio.xsl", {}},
      {"from the home folder", "~/mio.xsl", {"HOME=" + (root_ / "conf")}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Settings("FoglioStile=" + c.value + "\n");
    const RunResult r = Run({"/v", "x.xml"}, c.env);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(Here("x.html")), "Numero 12/2019");
  }
}

TEST_F(ViewE2eTest, AFailingStylesheetEndsWithItsReportAfterTheFiles) {
  WriteFile(root_ / "conf/rotto.xsl", "<xsl:stylesheet");
  WriteFile(root_ / "conf/ferma.xsl",
            "<xsl:stylesheet version=\"1.0\" "
            "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">"
            "basta</xsl:message></xsl:template></xsl:stylesheet>");
  // A stylesheet from elsewhere that would put a local file into the page.
  WriteFile(root_ / "conf/passwd.xsl",
            "<!DOCTYPE xsl:stylesheet [<!ENTITY pw SYSTEM "
            "\"file:///etc/passwd\">]>"
            "<xsl:stylesheet version=\"1.0\" "
            "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:template match=\"/\">&pw;</xsl:template></xsl:stylesheet>");
  ASSERT_EQ(mkfifo((root_ / "conf/fifo.xsl").c_str(), 0644), 0);
  mkdir((root_ / "conf/cartella.xsl").c_str(), 0755);
  struct Case {
    std::string stylesheet;
    std::string message_start;
  };
  const Case kCases[] = {
      {"manca.xsl", "Cannot read stylesheet \"" + (root_ / "conf/manca.xsl") +
                        "\". No such file or directory"},
      {"rotto.xsl", "Stylesheet \"" + (root_ / "conf/rotto.xsl") +
                        "\" is not well-formed XML: "},
      {"ferma.xsl", "The stylesheet failed on this invoice: "},
      // External entities are never loaded, not even from this machine.
      {"passwd.xsl", "Stylesheet \"" + (root_ / "conf/passwd.xsl") +
                         "\" refers to an external entity or DTD, which the "
                         "view never loads"},
      // Only a regular file is read: a FIFO would hold the run for ever, a
      // device such as /dev/zero would fill memory.
      {"fifo.xsl", "Cannot read stylesheet \"" + (root_ / "conf/fifo.xsl") +
                       "\". It is not a regular file"},
      {"/dev/zero",
       "Cannot read stylesheet \"/dev/zero\". It is not a "
       "regular file"},
      {"cartella.xsl", "Cannot read stylesheet \"" +
                           (root_ / "conf/cartella.xsl") +
                           "\". Is a directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stylesheet);
    Settings("FoglioStile=" + c.stylesheet + "\n");
    WriteFile(Here("x.html"), "earlier page");
    // Bounds for a run that would block or spin: it ends killed, and the
    // row fails instead of hanging.
    RunOptions options;
    options.env = {"QUILLOVAR_INI=" + (root_ / "conf/quillovar.ini")};
    options.before_exec_shell =
        "ulimit -t 20; exec timeout -s KILL 60 \"$0\" \"$@\";";
    const RunResult r =
        RunQuillovar({"/r", "/v", "x.xml"}, root_ / "here", options);
    EXPECT_EQ(r.code, 1);
    const std::vector<std::string> head = ReportHead(r);
    EXPECT_EQ(head.size(), 2u) << r.err;
    if (head.size() == 2u) {
      EXPECT_EQ(head[0].substr(0, 26), "Exception EViewError in mo");
      EXPECT_EQ(head[1].substr(0, c.message_start.size()), c.message_start);
    }
    // The XML file is renamed and the attachments are there; no page.
    EXPECT_EQ(ReadFile(Here(std::string(kRenamed) + ".xml")), Invoice());
    EXPECT_EQ(ListFolder(Here(kRenamed)),
              (std::vector<std::string>{"fattura (2).pdf", "fattura.pdf"}));
    EXPECT_FALSE(Exists(Here(std::string(kRenamed) + ".html")));
    // Back for the next row.
    std::rename(Here(std::string(kRenamed) + ".xml").c_str(),
                Here("x.xml").c_str());
  }
}

TEST_F(ViewE2eTest, AnEnvelopeGetsTheViewOfItsXml) {
  WriteFile(Here("s.xml.p7m"),
            ReadFile(testing::DataPath(
                "corpus/fatturaelettronica-net/IT02182030391_31.xml.p7m")));
  const RunResult r = Run({"/v", "s.xml.p7m"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string page = ReadFile(Here("s.html"));
  EXPECT_NE(page.find("<span class=\"numero\">"), std::string::npos);
  EXPECT_NE(page.find("Azienda di esempio"), std::string::npos);
}

// A stranger's invoice must not make a page, or a transform, that grows
// faster than the invoice: the header's parties are shown once, from the
// first of each, however many bodies and parties there are.
TEST_F(ViewE2eTest, PageAndTransformStayLinearInTheInvoice) {
  const std::string head =
      R"(<?xml version="1.0" encoding="UTF-8"?>
<p:FatturaElettronica versione="FPR12" xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2">
<FatturaElettronicaHeader>)";
  const std::string body =
      "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>"
      "<TipoDocumento>TD01</TipoDocumento><Divisa>EUR</Divisa>"
      "<Data>2024-03-05</Data><Numero>N</Numero></DatiGeneraliDocumento>"
      "</DatiGenerali><DatiBeniServizi><DettaglioLinee><NumeroLinea>1"
      "</NumeroLinea><Descrizione>x</Descrizione><PrezzoUnitario>1.00"
      "</PrezzoUnitario><PrezzoTotale>1.00</PrezzoTotale><AliquotaIVA>22.00"
      "</AliquotaIVA></DettaglioLinee></DatiBeniServizi>"
      "</FatturaElettronicaBody>";
  auto supplier = [](const std::string& name) {
    return "<CedentePrestatore><DatiAnagrafici><Anagrafica><Denominazione>" +
           name +
           "</Denominazione></Anagrafica></DatiAnagrafici></CedentePrestatore>";
  };
  // The head with that many attributes more on the root element.
  auto attributes = [&head](int count) {
    std::string extra;
    for (int i = 0; i < count; ++i) {
      extra += " a" + std::to_string(i) + "=\"v\"";
    }
    std::string xml = head;
    xml.insert(xml.find(" xmlns:p="), extra);
    return xml;
  };
  auto repeat = [](const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * times);
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    const char* what;
    std::string xml;
  };
  const Case kCases[] = {
      // 13 MB: one node-set union over the suppliers took 49 s of processor
      // time, and the page showed every one of them.
      {"100,000 suppliers", head + repeat(supplier("Rossi Srl"), 100000) +
                                "</FatturaElettronicaHeader>" + body +
                                "</p:FatturaElettronica>\n"},
      // 1 MB: a header of 120 KB shown with each of 2,000 bodies made a page
      // of 242 MB.
      {"a lotto of 2,000 bodies", head + supplier(repeat("Rossi ", 20000)) +
                                      "</FatturaElettronicaHeader>" +
                                      repeat(body, 2000) +
                                      "</p:FatturaElettronica>\n"},
      // 0.9 MB: a second parse of the file compared each attribute with
      // every one before it, 80 s of processor time.
      {"80,000 attributes on the root",
       attributes(80000) + supplier("Rossi Srl") +
           "</FatturaElettronicaHeader>" + body + "</p:FatturaElettronica>\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(Here("big.xml"), c.xml);
    std::remove(Here("big.html").c_str());
    RunOptions options;
    options.env = {"QUILLOVAR_INI=" + (root_ / "conf/quillovar.ini")};
    options.before_exec_shell = "ulimit -t 10;";  // seconds of processor time
    const RunResult r =
        RunQuillovar({"/v", "big.xml"}, root_ / "here", options);
    EXPECT_EQ(r.code, 0) << r.err;
    struct stat page {};
    if (stat(Here("big.html").c_str(), &page) != 0) {
      ADD_FAILURE() << "no page";
      continue;
    }
    EXPECT_LT(static_cast<size_t>(page.st_size), 4 * c.xml.size());
  }
}

// The libraries of the view pull in ICU, whose loading alone costs about a
// millisecond; a run that does not ask for the view must not load them.
TEST_F(ViewE2eTest, OnlyARunWithTheViewLoadsLibxslt) {
  struct Case {
    std::vector<std::string> args;
    bool loads;
  };
  const Case kCases[] = {
      {{"x.xml"}, false},
      {{"/r", "/a", "x.xml"}, false},
      {{"/v", "x.xml"}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front());
    std::remove(Here(std::string(kRenamed) + ".xml").c_str());
    WriteFile(Here("x.xml"), Invoice());
    const RunResult r = Run(c.args, {"LD_DEBUG=files"});
    EXPECT_EQ(r.code, 0);
    if (c.loads) {
      EXPECT_NE(r.err.find("libxslt.so"), std::string::npos);
      EXPECT_NE(r.err.find("libxml2.so"), std::string::npos);
    } else {
      EXPECT_EQ(r.err.find("libxslt.so"), std::string::npos);
      EXPECT_EQ(r.err.find("libxml2.so"), std::string::npos);
      EXPECT_EQ(r.err.find("libicu"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace quillovar
