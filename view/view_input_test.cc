// The page's input, made from the program's own tree, against an oracle:
// libxslt over libxml2's own parse of the same file, as xsltproc runs a
// stylesheet. Whatever a stylesheet looks at (names, namespaces, prefixes,
// attributes, namespace nodes, texts), it must find the same document.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/testing/testing.h"
#include "text/error.h"
#include "view/view.h"
#include "view/view_testing.h"

namespace quillovar {
namespace {

using testing::DataPath;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct OracleFree {
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
  void operator()(xsltStylesheet* p) const { xsltFreeStylesheet(p); }
  void operator()(xmlChar* p) const { xmlFree(p); }
};
template <typename T>
using OraclePtr = std::unique_ptr<T, OracleFree>;

bool IsBlank(const xmlChar* text) {
  for (; text != nullptr && *text != 0; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') {
      return false;
    }
  }
  return true;
}

// The program's tree holds no text made only of white space.
void RemoveBlankText(xmlNode* node) {
  for (xmlNode* child = node->children; child != nullptr;) {
    xmlNode* next = child->next;
    if (child->type == XML_TEXT_NODE && IsBlank(child->content)) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      RemoveBlankText(child);
    }
    child = next;
  }
}

// The page libxslt makes from libxml2's parse of xml. Both documents are
// parsed from memory: the view refuses the parser any file it asks for.
std::string OraclePage(const std::string& xml, const std::string& stylesheet) {
  OraclePtr<xmlDoc> doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()),
                                      nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOCDATA));
  if (doc == nullptr) return "<oracle: invoice unreadable>";
  RemoveBlankText(xmlDocGetRootElement(doc.get()));
  xmlDoc* style_doc =
      xmlReadMemory(stylesheet.data(), static_cast<int>(stylesheet.size()),
                    nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOCDATA);
  OraclePtr<xsltStylesheet> style(xsltParseStylesheetDoc(style_doc));
  if (style == nullptr) return "<oracle: stylesheet unreadable>";
  OraclePtr<xmlDoc> result(
      xsltApplyStylesheet(style.get(), doc.get(), nullptr));
  if (result == nullptr) return "<oracle: transform failed>";
  xmlChar* bytes = nullptr;
  int size = 0;
  xsltSaveResultToString(&bytes, &size, result.get(), style.get());
  OraclePtr<xmlChar> owned(bytes);
  return bytes == nullptr ? ""
                          : std::string(reinterpret_cast<char*>(bytes),
                                        static_cast<size_t>(size));
}

// Every element and attribute with its name parts and namespace nodes, and
// every text: what stylesheets select and match on.
constexpr char kNames[] = R"xml(<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:for-each select="//*">
      <xsl:value-of select="concat('&lt;', name(), ' ', local-name(), ' {',
          namespace-uri(), '} ns:')"/>
      <xsl:for-each select="namespace::*">
        <xsl:value-of select="concat(' ', name(), '=', .)"/>
      </xsl:for-each>
      <xsl:for-each select="@*">
        <xsl:value-of select="concat(' @', name(), ' ', local-name(), ' {',
            namespace-uri(), '}=[', ., ']')"/>
      </xsl:for-each>
      <xsl:for-each select="text()">[<xsl:value-of select="."/>]</xsl:for-each>
      <xsl:for-each select="comment()">#<xsl:value-of select="."/></xsl:for-each>
      <xsl:for-each select="processing-instruction()">
        <xsl:value-of select="concat('?', name(), ' ', .)"/>
      </xsl:for-each>
      <xsl:text>&#10;</xsl:text>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
)xml";

// A copy of the root element, serialised: the declarations must come out
// where the file made them.
constexpr char kCopy[] = R"xml(<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="/"><xsl:copy-of select="/*"/></xsl:template>
</xsl:stylesheet>
)xml";

// The shapes a stylesheet can tell apart, in one small document.
constexpr char kShapes[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<p:FatturaElettronica versione="FPR12" xmlns:p="urn:p" xmlns="urn:default"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xsi:schemaLocation="urn:p p.xsd" xml:lang="it">
  <Senza xmlns="">testo &amp; &#x20AC; <![CDATA[<cdata>]]> dopo</Senza>
  <ConDefault a="1" p:b="2"><Figlio/></ConDefault>
  <q:Altro xmlns:q="urn:q" q:c="&#9;tab&#10;riga"><!-- nota --><?pi dati?></q:Altro>
  <p:Ridichiarato xmlns:p="urn:p2"><p:Dentro/></p:Ridichiarato>
  <Vuoto></Vuoto>
</p:FatturaElettronica>
)xml";

std::vector<std::string> OracleSet() {
  std::vector<std::string> files = {
      "corpus/official-ade-via-simevo/IT01234567890_FPA01.xml",
      "corpus/official-ade-via-simevo/IT01234567890_FPA03.xml",
      "corpus/official-ade-via-simevo/IT01234567890_FPR02.xml",
      "corpus/fatturaelettronica-net/IT01234567890_FPA02.xml",
      "corpus/fatturaelettronica-net/IT01234567890_FSM10.xml",
      "corpus/fatturaelettronica-net/IT02182030391_32.windows-1252.xml",
      "corpus/fatturaelettronicaphp/ESEMPIO TD24.xml",
      "corpus/fatturaelettronicaphp/IT01234567890_11001.xml",
      "corpus/gobl-fatturapa/invoice-simple.xml",
      "corpus/php-validatore/ok_bug_attribute_with_space.xml",
      // Every element in the default namespace.
      "corpus/python-a38/dati_trasporto.xml",
      "corpus/python-a38/unicode.xml",
      "corpus/simevo/random/01.xml",
      "view/coverage.xml",
      "view/coverage-semplificata.xml",
  };
  for (std::string& file : files) file = DataPath(file);
  // With attachments whose Base64 a user's stylesheet may read.
  files.push_back(std::string(QUILLOVAR_SOURCE_DIR) +
                  "/examples/IT01234567890_00001.xml");
  return files;
}

class ViewInputTest : public ::testing::Test {
 protected:
  // The page through the program, with stylesheet given as the user's.
  std::string ProgramPage(const std::string& xml,
                          const std::string& stylesheet) {
    WriteFile(dir_ / "foglio.xsl", stylesheet);
    ViewRequest request;
    request.stylesheet_path = dir_ / "foglio.xsl";
    return RenderXml(xml, request);
  }

  TempDir dir_;
};

TEST_F(ViewInputTest, StylesheetsSeeWhatLibxmlWouldHaveMadeOfTheFile) {
  const std::string kStandIns[] = {
      ReadFile(DataPath("view/agenzia-standin.xsl")),
      ReadFile(DataPath("view/assosoftware-standin.xsl")),
  };
  std::vector<std::pair<std::string, std::string>> invoices = {
      {"shapes", kShapes}};
  for (const std::string& file : OracleSet()) {
    invoices.emplace_back(file, ReadFile(file));
  }
  for (const auto& [name, xml] : invoices) {
    for (const std::string& stylesheet :
         {std::string(kNames), std::string(kCopy), kStandIns[0],
          kStandIns[1]}) {
      SCOPED_TRACE(name + " with " + stylesheet.substr(0, 120));
      EXPECT_EQ(ProgramPage(xml, stylesheet), OraclePage(xml, stylesheet));
    }
  }
}

TEST_F(ViewInputTest, PublishedStylesheetsFindTheRootByItsNamespace) {
  // What the stand-ins show comes from namespace-qualified matches and the
  // versione attribute; an input without them would leave the page empty.
  struct Case {
    const char* file;
    const char* stylesheet;
    std::vector<const char*> shown;
  };
  const Case kCases[] = {
      {"corpus/fatturaelettronicaphp/ESEMPIO TD24.xml",
       "view/agenzia-standin.xsl",
       {"Versione FPR12", "IT03012345678 ACME SRL (ordinario)",
        "TD24 n. 90 del 24/02/2021"}},
      {"corpus/fatturaelettronicaphp/ESEMPIO TD24.xml",
       "view/assosoftware-standin.xsl",
       {"FPR12", "1: 90", "lotto AABBCC123"}},
      {"corpus/fatturaelettronica-net/IT02182030391_32.xml",
       "view/assosoftware-standin.xsl",
       {"1: 3", "2: 4", "articolo 275,54"}},
      {"corpus/fatturaelettronica-net/IT01234567890_FPA02.xml",
       "view/assosoftware-standin.xsl",
       {"Vs.Ord. 66685"}},
      {"corpus/fatturaelettronica-net/IT01234567890_FSM10.xml",
       "view/assosoftware-standin.xsl",
       {"FSM10 da abc"}},
      {"corpus/fatturaelettronicaphp/IT01234567890_11001.xml",
       "view/assosoftware-standin.xsl",
       {"1.1 da TEST"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " with " + c.stylesheet);
    const std::string page = ProgramPage(ReadFile(DataPath(c.file)),
                                         ReadFile(DataPath(c.stylesheet)));
    for (const char* text : c.shown) {
      EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    }
  }
}

// The program leaves the attachments' Base64 out of its own stylesheet's
// input. Given the whole document as a user's stylesheet, the same
// stylesheet makes the same page: it never reads that text.
TEST_F(ViewInputTest, TheBuiltInStylesheetNeverReadsAttachmentText) {
  ViewRequest built_in;
  built_in.attachment_folder = "x";
  built_in.attachment_files = {{0, "a.pdf"}, {1, "b.pdf"}};
  ViewRequest as_users = built_in;
  WriteFile(dir_ / "quillovar.xsl", std::string(BuiltInStylesheet()));
  as_users.stylesheet_path = dir_ / "quillovar.xsl";
  for (const std::string& file : OracleSet()) {
    SCOPED_TRACE(file);
    const std::string xml = ReadFile(file);
    EXPECT_EQ(RenderXml(xml, built_in), RenderXml(xml, as_users));
  }
}

}  // namespace
}  // namespace quillovar
