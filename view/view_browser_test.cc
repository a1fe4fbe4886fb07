// The view in a real browser: Debian's chromium, headless, loads pages made
// by the view and dumps the DOM after its scripts would have run. Also takes
// a screenshot of the bundled sample's page, left in the build folder for
// people to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/testing.h"
#include "view/view.h"
#include "view/view_testing.h"

namespace quillovar {
namespace {

using testing::ReadFile;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

constexpr char kBrowser[] = "/usr/bin/chromium";

// Runs chromium headless on a page with one more argument (--dump-dom,
// --screenshot=...), in a profile of its own that the test removes; a
// browser that hangs is ended after two minutes.
RunResult Chromium(const std::string& action, const std::string& page) {
  TempDir profile;
  testing::RunOptions options;
  options.env = {"HOME=" + profile.path()};
  return testing::Run(
      {"timeout", "120", kBrowser, "--headless", "--no-sandbox",
       "--disable-gpu", "--disable-quic", "--no-first-run",
       "--disable-background-networking", "--disable-component-update",
       "--disable-sync", "--user-data-dir=" + profile.path(),
       "--window-size=1000,1400", action, "file://" + page},
      options);
}

std::string DumpDom(const std::string& page) {
  const RunResult r = Chromium("--dump-dom", page);
  EXPECT_EQ(r.code, 0) << r.err;
  return r.out;
}

class ViewBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::Exists(kBrowser)) {
      GTEST_FAIL() << "chromium is not installed; tools/test installs it";
    }
  }
};

// A script that marks the page when it runs. The mark's name is put
// together at run time, so it never stands in the page as text.
const char kMarkingScript[] =
    "document.documentElement.setAttribute('data-'+'ran','yes')";
const char kRanMark[] = "data-ran";

std::string HostileInvoice() {
  const std::string script =
      std::string("<script>") + kMarkingScript + "</script>";
  const std::string image =
      std::string("\"><img src=x onerror=\"") + kMarkingScript + "\">";
  auto escape = [](const std::string& text) {
    std::string out;
    for (const char c : text) {
      if (c == '<') {
        out += "&lt;";
      } else if (c == '&') {
        out += "&amp;";
      } else {
        out += c;
      }
    }
    return out;
  };
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<p:FatturaElettronica versione="FPR12" xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2">
<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici>
<Anagrafica><Denominazione>Ditta )" +
         escape(script) + R"(</Denominazione></Anagrafica></DatiAnagrafici>
</CedentePrestatore></FatturaElettronicaHeader>
<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>
<TipoDocumento>TD01</TipoDocumento><Divisa>EUR</Divisa><Data>2024-03-05</Data>
<Numero>)" +
         escape(image) +
         R"(</Numero><ImportoTotaleDocumento>10.00</ImportoTotaleDocumento>
</DatiGeneraliDocumento></DatiGenerali>
<DatiBeniServizi><DettaglioLinee><NumeroLinea>1</NumeroLinea>
<Descrizione>)" +
         escape(script + image) +
         R"(</Descrizione><PrezzoUnitario>10</PrezzoUnitario><PrezzoTotale>10</PrezzoTotale><AliquotaIVA>0</AliquotaIVA></DettaglioLinee></DatiBeniServizi>
<Allegati><NomeAttachment>javascript:)" +
         escape(kMarkingScript) +
         R"(</NomeAttachment><DescrizioneAttachment>)" + escape(image) +
         R"(</DescrizioneAttachment><Attachment>YQ==</Attachment></Allegati>
</FatturaElettronicaBody></p:FatturaElettronica>
)";
}

TEST_F(ViewBrowserTest, TheBrowserRunsScriptsThatAPageHolds) {
  // The oracle of the next test: without the view's care the mark is set.
  TempDir dir;
  WriteFile(dir / "plain.html", std::string("<!DOCTYPE html><html><body>") +
                                    "<script>" + kMarkingScript +
                                    "</script></body></html>");
  EXPECT_NE(DumpDom(dir / "plain.html").find(kRanMark), std::string::npos);
}

TEST_F(ViewBrowserTest, NoScriptOfAHostileInvoiceRuns) {
  TempDir dir;
  ViewRequest request;
  request.attachment_folder = "fattura";
  request.attachment_files = {{0, "javascript_document.pdf"}};
  WriteViewOfXml(dir / "fattura.html", HostileInvoice(), request);
  const std::string dom = DumpDom(dir / "fattura.html");
  EXPECT_EQ(dom.find(kRanMark), std::string::npos);
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  // The texts are there, as text.
  EXPECT_NE(dom.find("Ditta &lt;script&gt;document.documentElement"),
            std::string::npos);
  EXPECT_NE(dom.find("\"&gt;&lt;img src=x onerror="), std::string::npos);
  EXPECT_NE(dom.find("href=\"fattura/javascript_document.pdf\""),
            std::string::npos);
}

TEST_F(ViewBrowserTest, ACorpusInvoiceShowsItsKeyValues) {
  TempDir dir;
  WriteViewOfXml(dir / "td24.html",
                 ReadFile(testing::DataPath("corpus/fatturaelettronicaphp/"
                                            "ESEMPIO TD24.xml")),
                 ViewRequest{});
  const std::string dom = DumpDom(dir / "td24.html");
  for (const char* value :
       {"ACME SRL", "<span class=\"numero\">90</span>",
        "<span class=\"data\">24/02/2021</span>", "3.214,29",
        "Fattura differita", "LOTTO: AABBCC123", "Iscrizione REA: TO n. 000000",
        "PROVA PROVA SERVICE SRL", "un terzo (TZ)"}) {
    SCOPED_TRACE(value);
    EXPECT_NE(dom.find(value), std::string::npos);
  }
}

// Printing: the corpus invoice takes two A4 pages. A section that moved whole
// to the next page instead of breaking across it would leave the first page
// half empty and need a third.
TEST_F(ViewBrowserTest, ACorpusInvoicePrintsOnTwoA4Pages) {
  TempDir dir;
  WriteViewOfXml(dir / "td24.html",
                 ReadFile(testing::DataPath("corpus/fatturaelettronicaphp/"
                                            "ESEMPIO TD24.xml")),
                 ViewRequest{});
  const RunResult r =
      Chromium("--print-to-pdf=" + (dir / "td24.pdf"), dir / "td24.html");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string pdf = ReadFile(dir / "td24.pdf");
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  size_t pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  EXPECT_EQ(pages, 2u);
}

TEST_F(ViewBrowserTest, ScreenshotOfTheSample) {
  const std::string page =
      std::string(QUILLOVAR_BUILD_DIR) + "/sample-view.html";
  const std::string shot =
      std::string(QUILLOVAR_BUILD_DIR) + "/sample-view.png";
  std::remove(shot.c_str());
  WriteViewOfXml(page,
                 ReadFile(std::string(QUILLOVAR_SOURCE_DIR) +
                          "/examples/IT01234567890_00001.xml"),
                 ViewRequest{});
  const RunResult r = Chromium("--screenshot=" + shot, page);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string png = ReadFile(shot);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_GT(png.size(), 10'000u);  // a page with text on it, not a blank one
}

}  // namespace
}  // namespace quillovar
