#include "text/path_text.h"

#include <gtest/gtest.h>

namespace quillovar {
namespace {

TEST(PathText, SplitsAtTheLastSlashAndDot) {
  struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  } cases[] = {
      {"/in/x.xml.p7m", "/in/", "x.xml.p7m", ".p7m"},  // only the last counts
      {"x.xml", "", "x.xml", ".xml"},                  // bare name
      {"dir.d/x", "dir.d/", "x", ""},  // a dot in the folder is not one
      {"a/.hidden", "a/", ".hidden", ".hidden"},
      {"a/b/", "a/b/", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(NamePart(c.path), c.name);
    EXPECT_EQ(Extension(c.path), c.extension);
  }
  EXPECT_EQ(WithoutExtension("/in/x.xml.p7m"), "/in/x.xml");
  EXPECT_EQ(WithoutExtension("/in.d/x"), "/in.d/x");
}

TEST(PathText, AStemMustNameAFolderOfItsOwn) {
  struct {
    const char* path;
    bool usable;
  } cases[] = {
      {"x.xml", true},       {"in/x.xml", true},
      {".hidden.xml", true},  // a hidden file still has a stem
      {"...a.xml", true},     // dots and more
      {".xml", false},        // the folder would be "/" or the working folder
      {"in/.XML", false},     // any letter case, any folder
      {"sub/..xml", false},   // "." is the invoice's own folder
      {"sub/...xml", false},  // ".." is the parent folder
      {".p7m", false},       {"...p7m", false},
      {"a.d/.xml", false},  // a dot in the folder does not help
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(HasUsableStem(c.path), c.usable);
  }
}

TEST(PathText, AnEnvelopeGivesTheXmlFileItCarries) {
  struct {
    const char* envelope;
    const char* xml;
  } cases[] = {
      {"in/x.xml.p7m", "in/x.xml"},
      {"x.XML.P7M", "x.XML"},      // letter case is kept
      {"x.p7m", "x.xml"},          // no XML extension: one is added
      {"x.xml.p7m.p7m", "x.xml"},  // signed twice is named once
      {"x.xml.P7M.p7m.p7m", "x.xml"},
      {"x.p7m.p7m", "x.xml"},
      {"x.txt.p7m", "x.txt.xml"},          // another extension stays
      {"dir.p7m/x.p7m", "dir.p7m/x.xml"},  // the folder is never touched
      {".xml.p7m", ".xml"},                // refused by its stem elsewhere
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.envelope);
    EXPECT_EQ(XmlNameOfEnvelope(c.envelope), c.xml);
  }
}

TEST(PathText, ASignedDocumentKeepsItsOwnName) {
  struct {
    const char* envelope;
    const char* document;  // "": an invoice's name, whatever it holds
  } cases[] = {
      {"in/contratto.pdf.p7m", "in/contratto.pdf"},
      {"x.p7m", "x"},                  // no extension left at all
      {"x.pdf.p7m.P7M", "x.pdf"},      // signed twice is named once
      {"x.xml.p7m", ""},               // named as an invoice
      {"x.XML.p7m.p7m", ""},           // in any letter case
      {"dir.p7m/x.p7m", "dir.p7m/x"},  // the folder is never touched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.envelope);
    EXPECT_EQ(SignedDocumentName(c.envelope), c.document);
  }
}

}  // namespace
}  // namespace quillovar
