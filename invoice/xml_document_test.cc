/*
 * Tests the document tree, value access, parse errors, encodings and entity limits by parsing
 * small documents built inline, plus a few written to a temporary directory. Parse, Children and
 * ErrorOf are helpers shared by the cases. Children flattens a node's direct children into
 * strings, so that a whole child list is checked with one comparison. ErrorOf returns the Error a
 * callback throws. Table-driven tests name each case's rule with SCOPED_TRACE, so a failure shows
 * which rule broke. The final test parses each document with and without shortening of long runs
 * and requires identical results.
 */
#include "invoice/xml_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "invoice/xml_testing.h"
#include "tests/testing/testing.h"
#include "text/error.h"

namespace quillovar {
namespace {

// Leaves shortening of long runs at its default of on, so every test that uses this helper also
// goes through the placeholder path whenever its input holds a long enough run.
std::unique_ptr<XmlDocument> Parse(const std::string& xml) {
  return XmlDocument::Parse(xml);
}

// "kind:name-or-text" for each child, to compare a node's children at once.
std::vector<std::string> Children(const XmlNode& node) {
  std::vector<std::string> out;
  for (const XmlNode* c = node.first_child(); c != nullptr;
       c = c->next_sibling()) {
    switch (c->kind()) {
      case XmlNode::Kind::kElement:
        out.push_back("element:" + std::string(c->local_name()));
        break;
      // Texts are taken through text(), the normalized form, so CR LF in the input would show here
      // as LF.
      case XmlNode::Kind::kText:
        out.push_back("text:" + std::string(c->text()));
        break;
      case XmlNode::Kind::kCData:
        out.push_back("cdata:" + std::string(c->text()));
        break;
      case XmlNode::Kind::kComment:
        out.push_back("comment:" + std::string(c->text()));
        break;
      // Instructions are listed by target only, so their data is never compared through this
      // helper.
      case XmlNode::Kind::kProcessingInstruction:
        out.push_back("pi:" + std::string(c->local_name()));
        break;
    }
  }
  return out;
}

// Only Error is caught; any other exception leaves the test. When f returns normally, the test is
// marked failed and an Error with empty kind and message is returned, so the caller's checks still
// run and report the mismatch.
Error ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "expected an error";
  return Error("", "");
}

TEST(XmlDocument, KeepsEveryKindOfChildInOrderAndDropsBlankText) {
  auto doc = Parse(
      "<?xml version='1.0'?>\n"
      "<p:Root xmlns:p='urn:p' xmlns='urn:d'>\n"
      "  <A>x</A>\n  <!--note-->\n  <?pi data?>\n"
      "  <q:B xmlns:q='urn:q'/> tail <![CDATA[ ]]>\n"
      "</p:Root>");
  const XmlNode& root = *doc->root();
  EXPECT_EQ(root.local_name(), "Root");
  // The blank text between children is dropped, while " tail " stays because it holds a non-blank.
  // The CDATA section holding a single blank also stays, since only kText nodes are dropped, which
  // leaves six children.
  EXPECT_EQ(Children(root),
            (std::vector<std::string>{"element:A", "comment:note", "pi:pi",
                                      "element:B", "text: tail ", "cdata: "}));
  EXPECT_EQ(root.child_count(), 6u);
}

// What a stylesheet sees of an element besides its local name.
TEST(XmlDocument, KeepsNamespacesPrefixesAttributesAndDeclarations) {
  auto doc = Parse(
      "<p:Root xmlns:p='urn:p' xmlns='urn:d' versione='FPR12'"
      " p:a=' x&#9;y ' xml:lang='it'>"
      "<A b='1' c='2'/><q:B xmlns:q='urn:q' q:c='3'/>"
      "<C xmlns=''/><p:D/></p:Root>");
  std::string dump;
  DumpNode(*doc->root(), &dump);
  EXPECT_EQ(dump,
            // The root: its namespace and prefix, both declarations in
            // order, attributes in order with theirs; values normalised.
            "E[Root|{urn:p p} xmlns:p=urn:p xmlns:=urn:d @versione=FPR12"
            " @{urn:p p}a= x\ty  @{http://www.w3.org/XML/1998/namespace xml}"
            "lang=it||EXMLDocError"
            // An unprefixed element takes the default namespace; an
            // unprefixed attribute takes none.
            "E[A|{urn:d } @b=1 @c=2||]"
            "E[B|{urn:q q} xmlns:q=urn:q @{urn:q q}c=3||]"
            // xmlns="" takes the default namespace away.
            "E[C| xmlns:=||]"
            "E[D|{urn:p p}||]]");
  // One shared record for every use of a pair.
  EXPECT_EQ(doc->root()->name_space(), doc->root()->Child("D")->name_space());
}

TEST(XmlDocument, EmptyCommentsAndInstructionsAreNodesToo) {
  // The empty CDATA section still yields a node, because OnCdataStart adds one before any text
  // arrives.
  auto doc = Parse("<r><!----><?empty?><![CDATA[]]></r>");
  EXPECT_EQ(Children(*doc->root()),
            (std::vector<std::string>{"comment:", "pi:empty", "cdata:"}));
}

TEST(XmlDocument, ChildLookupIsByLocalNameWithExactCase) {
  // The comment and the text "text" come before the elements, but Child skips them because it
  // matches elements only.
  auto doc = Parse(
      "<r xmlns:n='urn:n'><!--c-->text<n:Body>1</n:Body><Body>2</Body>"
      "<body>3</body></r>");
  const XmlNode& root = *doc->root();
  ASSERT_NE(root.Child("Body"), nullptr);
  EXPECT_EQ(root.Child("Body")->Value(), "1");  // the first, prefix ignored
  EXPECT_EQ(root.Child("body")->Value(), "3");
  EXPECT_EQ(root.Child("BODY"), nullptr);
  // Lookup compares local names only, so a prefixed name never matches.
  EXPECT_EQ(root.Child("n:Body"), nullptr);
}

TEST(XmlDocument, ElementValueAndItsTwoErrors) {
  auto doc = Parse(
      "<r><text>a &amp; b</text><cdata><![CDATA[<x>]]></cdata><empty/>"
      "<blank>  \n </blank><nested><x>1</x></nested>"
      "<mixed>a<!--c-->b</mixed><spaced>  v  </spaced></r>");
  const XmlNode& root = *doc->root();
  EXPECT_EQ(root.Child("text")->Value(), "a & b");
  EXPECT_EQ(root.Child("cdata")->Value(), "<x>");
  // Surrounding blanks are kept when the text also holds something else.
  EXPECT_EQ(root.Child("spaced")->Value(), "  v  ");
  for (const char* name : {"empty", "blank"}) {
    SCOPED_TRACE(name);
    const Error e = ErrorOf([&] { root.Child(name)->Value(); });
    EXPECT_EQ(e.kind(), "EVariantTypeCastError");
    EXPECT_EQ(e.message(),
              "Could not convert variant of type (Null) into type (String)");
    EXPECT_EQ(root.Child(name)->ValueOrEmpty(), "");
  }
  for (const char* name : {"nested", "mixed"}) {
    SCOPED_TRACE(name);
    for (bool or_empty : {false, true}) {
      const Error e = ErrorOf([&] {
        // Both accessors must give EXMLDocError here: the empty-content fallback of ValueOrEmpty
        // does not soften it.
        or_empty ? root.Child(name)->ValueOrEmpty() : root.Child(name)->Value();
      });
      EXPECT_EQ(e.kind(), "EXMLDocError");
      EXPECT_EQ(e.message(), "Element does not contain a single text node");
    }
  }
}

// In the 40-character case, the quoted line is "<a>" (3 characters) followed by 37 of the 60 x's,
// 40 in all. For empty input, the quoted line is itself empty.
TEST(XmlDocument, ParseErrorsGiveReasonLineAndSourceText) {
  struct {
    std::string xml;
    std::string message;
    const char* rule;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<p:FatturaElettronica>",
       "unbound prefix\nLine: 2\n<p:FatturaElettronica>",
       "namespace processing is on"},
      {"<a>\r\n<b></a>", "mismatched tag\nLine: 2\n<b></a>", "CR LF lines"},
      {"<a>" + std::string(60, 'x') + "<",
       "unclosed token\nLine: 1\n<a>" + std::string(37, 'x'),
       "40 characters of the line"},
      {"", "no element found\nLine: 1\n", "empty input"},
      {"<?xml version='1.0' encoding='windows-1252'?>\n<r>\xE8</a>",
       "mismatched tag\nLine: 2\n<r>\xC3\xA8</a>",
       "the line is quoted in UTF-8 from the declared encoding"},
      {std::string("\xFF\xFE<\0r\0>\0\xE8\0<\0/\0a\0>\0", 18),
       "mismatched tag\nLine: 1\n<r>\xC3\xA8</a>", "from UTF-16 too"},
      {"<r>\xE8</r>",
       "not well-formed (invalid token)\nLine: 1\n<r>\xEF\xBF\xBD</r>",
       "a byte that is not UTF-8 is quoted as U+FFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // Every case must fail as EDOMParseError, with reason, line and source line, each on its own
    // line.
    const Error e = ErrorOf([&] { Parse(c.xml); });
    EXPECT_EQ(e.kind(), "EDOMParseError");
    EXPECT_EQ(e.message(), c.message);
  }
}

TEST(XmlDocument, EncodingsArriveAsUtf8) {
  struct {
    std::string xml;
    const char* value;
    const char* rule;
  } cases[] = {
      {"<?xml version='1.0' encoding='windows-1252'?><r>\x80 \xE8</r>",
       "\xE2\x82\xAC \xC3\xA8", "windows-1252 through iconv"},
      {"<?xml version='1.0' encoding='ISO-8859-15'?><r>\xA4</r>",
       "\xE2\x82\xAC", "ISO-8859-15 through iconv"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE8</r>", "\xC3\xA8",
       "Latin-1 natively"},
      {std::string("\xFF\xFE<\0r\0>\0\xE8\0<\0/\0r\0>\0", 18), "\xC3\xA8",
       "UTF-16 with a byte order mark"},
      {"\xEF\xBB\xBF<r>\xC3\xA8</r>", "\xC3\xA8",
       "UTF-8 with a byte order mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // Whatever the input encoding, the value is compared as UTF-8 bytes.
    EXPECT_EQ(Parse(c.xml)->root()->Value(), c.value);
  }
  const Error e = ErrorOf(
      [] { Parse("<?xml version='1.0' encoding='x-unheard-of'?><r/>"); });
  EXPECT_EQ(e.kind(), "EDOMParseError");
  // Only the message's first line is fixed. rfind with position 0 tests for that prefix, since the
  // rest quotes the source line.
  EXPECT_EQ(e.message().rfind("unknown encoding\n", 0), 0u) << e.message();
}

TEST(XmlDocument, NeverLoadsExternalEntitiesAndStopsEntityBombs) {
  testing::TempDir dir;
  testing::WriteFile(dir / "secret.txt", "SECRET");
  // The entity is external, so it is never loaded and &e; contributes nothing. The value is
  // therefore "ab", not the file's contents.
  auto doc = Parse("<!DOCTYPE r [<!ENTITY e SYSTEM 'file://" +
                   (dir / "secret.txt") + "'>]><r>a&e;b</r>");
  EXPECT_EQ(doc->root()->Value(), "ab");

  // a0 is 24 characters and each later entity repeats the one before ten times. a9 would therefore
  // expand to 24 × 10^9 characters, which Expat's amplification limit refuses.
  std::string bomb = "<!DOCTYPE r [<!ENTITY a0 'xxxxxxxxxxxxxxxxxxxxxxxx'>";
  for (int i = 1; i < 10; ++i) {
    std::string prev = "&a" + std::to_string(i - 1) + ";";
    std::string ten;
    for (int k = 0; k < 10; ++k) ten += prev;
    bomb += "<!ENTITY a" + std::to_string(i) + " '" + ten + "'>";
  }
  bomb += "]><r>&a9;</r>";
  const Error e = ErrorOf([&] { Parse(bomb); });
  EXPECT_EQ(e.kind(), "EDOMParseError");
  EXPECT_NE(e.message().find("amplification"), std::string::npos)
      << e.message();
}

// A chain of entities each referring to the one before expands to a few
// bytes but ran the parser out of stack.
TEST(XmlDocument, EntityChainsAreRefusedNotFollowedUntilTheStackEnds) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "declared last to first" : "first to last");
    std::vector<std::string> declarations = {"<!ENTITY e0 'x'>"};
    for (int i = 1; i < 30000; ++i) {
      declarations.push_back("<!ENTITY e" + std::to_string(i) + " '&e" +
                             std::to_string(i - 1) + ";'>");
    }
    // Reversed, each entity is declared before the one it names, so the depth check cannot rely on
    // declaration order.
    if (reversed) std::reverse(declarations.begin(), declarations.end());
    std::string xml = "<!DOCTYPE r [\n";
    for (const std::string& d : declarations) xml += d + "\n";
    xml += "]>\n<r>&e29999;</r>";
    const Error e = ErrorOf([&] { Parse(xml); });
    EXPECT_EQ(e.kind(), "EDOMParseError");
    // The first line is the reason, which ThrowParseError takes from entities_too_deep_ instead of
    // Expat's error code.
    EXPECT_EQ(e.message().substr(0, e.message().find('\n')),
              "entity references nested too deeply");
  }
}

TEST(XmlDocument, LoadFileReadsInChunksAndReportsMissingFiles) {
  testing::TempDir dir;
  // A text longer than one read, so that it reaches the tree in pieces.
  const std::string big(700000, 'Q');
  testing::WriteFile(dir / "big.xml", "<r>\n<a>" + big + "</a>\n</r>\n");
  auto doc = XmlDocument::LoadFile(dir / "big.xml");
  EXPECT_EQ(doc->root()->Child("a")->Value(), big);

  testing::WriteFile(dir / "bad.xml", "<r>\n\n<a></b>\n</r>");
  Error e = ErrorOf([&] { XmlDocument::LoadFile(dir / "bad.xml"); });
  EXPECT_EQ(e.message(), "mismatched tag\nLine: 3\n<a></b>");

  e = ErrorOf([&] { XmlDocument::LoadFile(dir / "none.xml"); });
  EXPECT_EQ(e.kind(), "EDOMParseError");
  // A file that cannot be read also reports as EDOMParseError, with the path quoted and the
  // system's reason appended.
  EXPECT_EQ(e.message(), "Cannot open file \"" + (dir / "none.xml") +
                             "\". No such file or directory");
}

TEST(XmlDocument, DeepNestingNeedsNoRecursion) {
  std::string xml;
  for (int i = 0; i < 100000; ++i) xml += "<a>";
  for (int i = 0; i < 100000; ++i) xml += "</a>";
  // 100000 nested elements must parse without exhausting the stack.
  auto doc = Parse(xml);
  // The root's only child is the next "<a>"; each level holds exactly one.
  EXPECT_EQ(doc->root()->child_count(), 1u);
}

// Long plain runs reach Expat as one placeholder; every shape below must
// parse to the same tree, texts and errors as when Expat sees every byte.
TEST(XmlDocument, ShorteningLongTextChangesNothing) {
  // Each line is 38 characters plus CR LF, so 40 lines make 1600 bytes. They use only the
  // characters a run may hold.
  const std::string run = [] {
    std::string s;
    for (int i = 0; i < 40; ++i)
      s += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo+/=\r\n";
    return s;
  }();
  // The same run with LF breaks (1560 bytes). It is what Value must return for run, and also a run
  // that needs no normalizing.
  const std::string lf_run = [&] {
    std::string s = run;
    std::erase(s, '\r');
    return s;
  }();
  const std::string blanks(2000, ' ');
  struct {
    std::string xml;
    const char* rule;
  } cases[] = {
      {"<r><a>" + run + "</a><b>x</b></r>", "an element's text, CR LF lines"},
      {"<r><a>" + lf_run + "</a></r>", "LF lines, borrowed as they stand"},
      {"<p:r xmlns:p='urn:p' v='1'><p:a xmlns='urn:d' b='2'>" + run +
           "</p:a><c/></p:r>",
       "namespaces, prefixes and attributes around a run"},
      {"<r><a>x &gt; y >" + run + "</a></r>", "after a '>' that is text"},
      {"<r><a>lead&amp;>" + run + "<!--c-->tail</a></r>", "mixed content"},
      {"<r><a><![CDATA[>" + run + "]]></a></r>", "inside CDATA"},
      {"<r><a><![CDATA[x]]>" + run + "</a></r>", "after CDATA"},
      {"<r><!-- >" + run + "<-- --></r>", "inside a comment (malformed)"},
      {"<r><!-->" + run + "<--></r>", "inside a comment"},
      {"<r><?pi >" + run + "<?></r>", "inside a processing instruction"},
      {"<r a='>" + run + "'><b/></r>", "an attribute value"},
      {"<r a='>" + run + "<'/>", "an attribute value with '<' (malformed)"},
      {"<r>" + blanks + "<a>1</a>" + blanks + "</r>", "white space only"},
      {"<r><a>" + run + "</a>\n\n<b></c></r>", "an error after runs"},
      {"<r>\n<a>" + run + "</a>" + run + "<b>&bad;</b></r>",
       "undefined entity"},
      {">" + run + "<r/>", "text before the root (malformed)"},
      {"<?xml version='1.0'?>42" + run + "<r/>",
       "text after the declaration (malformed): the message is Expat's own"},
      {"<?xml version='1.0'?>" + blanks + "<r/>",
       "white space after the declaration is no mistake"},
      {"<r/>" + blanks + "<!--c-->",
       "white space after the root is no mistake"},
      {"<r/>>" + run + "<x/>", "after the root (malformed)"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><r><a>\xE8>" + run +
           "</a></r>",
       "another encoding: parsed as it stands"},
      {"<!DOCTYPE r [<!ENTITY e '>" + lf_run + "<'>]><r><a>&e;</a></r>",
       "a DOCTYPE: its entities may repeat a run"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r><a>" + run +
           "</a></r>",
       "byte order mark and declaration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string shortened = DumpParse(c.xml, true);
    // The malformed cases can only match because Build parses again as the input stands after a
    // shortened parse fails.
    EXPECT_EQ(shortened, DumpParse(c.xml, false));
  }
  // The raw value keeps the file's line breaks; the value has the parser's.
  const std::string xml = "<r><a>" + run + "</a></r>";  // outlives doc
  // The document keeps views into xml, so xml must be a named string that lives as long as doc.
  const auto doc = XmlDocument::Parse(xml);
  // The raw value is the input's own bytes, CR LF included, while Value below gives them in the
  // parser's form.
  EXPECT_EQ(doc->root()->Child("a")->RawValueOrEmpty(), run);
  EXPECT_EQ(doc->root()->Child("a")->Value(), lf_run);
}

}  // namespace
}  // namespace quillovar
