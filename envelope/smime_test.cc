#include "envelope/smime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "envelope/envelope_testing.h"
#include "envelope/smime_testing.h"
#include "envelope/unwrap.h"

namespace quillovar {
namespace {

using testing::CompareWithLibcrypto;
using testing::SampleInvoice;
using testing::Signer;
using testing::WithCrLf;

std::string Sign(const std::string& content, const std::string& options) {
  return Signer::Get().Sign(content, options);
}

// text with the first from replaced by to; fails the test when from is
// missing, so that no row silently tests the unedited message.
std::string Replace(std::string text, const std::string& from,
                    const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

// The opaque message with its Base64 body in lines of width letters.
std::string Rewrapped(const std::string& message, size_t width) {
  const size_t body = message.find("\n\n") + 2;
  std::string letters;
  for (size_t i = body; i < message.size(); ++i) {
    if (message[i] != '\n') letters += message[i];
  }
  std::string out = message.substr(0, body);
  for (size_t i = 0; i < letters.size(); i += width) {
    out += letters.substr(i, width) + "\n";
  }
  return out;
}

// The opaque message (LF lines of 64 letters) with the bytes from column of
// Base64 line line (from 0) replaced by to, as many as it has, or to put
// before them when insert.
std::string EditBodyLine(std::string message, size_t line, size_t column,
                         const std::string& to, bool insert) {
  const size_t at = message.find("\n\n") + 2 + line * 65 + column;
  return insert ? message.insert(at, to) : message.replace(at, to.size(), to);
}

// Lines on both sides of the 1023 bytes that libcrypto reads a line in, and
// a CR that falls on the last of them, which libcrypto drops.
std::string LongLines() {
  std::string xml = SampleInvoice();
  for (const size_t length : {1021, 1022, 1023, 1024, 2046, 3000}) {
    xml += "<!--" + std::string(length - 7, 'x') + "-->\n";
  }
  return xml + "<!--" + std::string(1018, 'x') + "\r-->\n";
}

struct Row {
  const char* rule;
  std::string message;
  bool taken;  // read here, not left to libcrypto
};

std::vector<Row> Rows() {
  const std::string xml = SampleInvoice();
  const std::string opaque = Sign(xml, "-nodetach -binary -outform SMIME");
  const std::string opaque_crlf =
      Sign(xml, "-nodetach -binary -outform SMIME -crlfeol");
  const std::string multipart = Sign(xml, "-outform SMIME");
  const std::string multipart_crlf = Sign(xml, "-outform SMIME -crlfeol");
  const std::string preamble = "This is an S/MIME signed message\n\n";
  // Thousands of Base64 lines, which are read a stretch at a time.
  const std::string large_xml =
      xml + "<!--" + std::string(200000, 'x') + "-->\n";
  const std::string large = Sign(large_xml, "-nodetach -binary -outform SMIME");
  return {
      // Opaque application/pkcs7-mime, as openssl writes it.
      {"opaque, LF", opaque, true},
      {"opaque, CR LF", opaque_crlf, true},
      {"opaque, the old type x-pkcs7-mime",
       Replace(opaque, "application/pkcs7-mime", "application/x-pkcs7-mime"),
       true},
      {"opaque, parameters folded onto lines of their own",
       Replace(Replace(opaque, "; smime-type", ";\n\tsmime-type"),
               "; name=", ";\n name="),
       true},
      {"opaque, CR LF, folded",
       Replace(opaque_crlf, "; smime-type", ";\r\n smime-type"), true},
      {"opaque, mail headers before the MIME ones",
       "From: fornitore@example.com\nSubject: fattura\n" + opaque, true},
      {"opaque, header name and type in capitals",
       Replace(opaque, "Content-Type: application/pkcs7-mime",
               "CONTENT-TYPE: Application/PKCS7-MIME"),
       true},
      {"opaque, the type in quotes",
       Replace(opaque, "application/pkcs7-mime;",
               "\"application/pkcs7-mime\";"),
       true},
      {"opaque, Base64 in 76-column lines", Rewrapped(opaque, 76), true},
      {"opaque, Base64 in 76-column lines, CR LF",
       WithCrLf(Rewrapped(opaque, 76)), true},
      {"opaque, one Base64 line broken in two, the rest as before",
       EditBodyLine(opaque, 9, 30, "\n", true), true},
      {"opaque, large", large, true},
      {"opaque, large, CR LF",
       Sign(large_xml, "-nodetach -binary -outform SMIME -crlfeol"), true},
      {"opaque, large, a line broken in two past the first stretch",
       EditBodyLine(large, 1500, 30, "\n", true), true},
      // Opaque shapes left to libcrypto: its reader decides, result or error.
      {"opaque, large, CRs for four letters past the first stretch",
       EditBodyLine(large, 2001, 30, "\r\r\r\r", false), false},
      // Four letters fewer still decode: only the line rules turn these away.
      {"opaque, CRs for four letters, the line ends where they were",
       EditBodyLine(opaque, 9, 30, "\r\r\r\r", false), false},
      {"opaque, LFs for four letters, the line ends where they were",
       EditBodyLine(opaque, 9, 30, "\n\n\n\n", false), false},
      {"opaque, text after the Base64", opaque + "--\nfirma digitale\n", false},
      {"opaque, a second Content-Type",
       Replace(opaque, "MIME-Version: 1.0\n",
               "MIME-Version: 1.0\nContent-Type: text/plain\n"),
       false},
      {"opaque, a comment in the type, which libcrypto keeps in it",
       Replace(opaque, "application/pkcs7-mime;",
               "application/pkcs7-mime (p7m);"),
       false},
      {"opaque, not a signed-data type",
       Replace(opaque, "application/pkcs7-mime", "text/plain"), false},
      {"opaque, Base64 lines longer than mail allows", Rewrapped(opaque, 100),
       false},
      {"opaque, a character outside Base64",
       Replace(opaque, "\n\nMI", "\n\nM*"), false},
      {"opaque, no blank line after the headers",
       Replace(opaque, "base64\n\n", "base64\n"), false},
      {"opaque, one Base64 line and no line end, which libcrypto does not "
       "decode",
       Replace(opaque, opaque.substr(opaque.find("\n\n") + 2),
               "MIAGCSqGSIb3DQEHAqCAMIACAQE="),
       false},
      // multipart/signed: the content beside the signature.
      {"multipart, canonical text, LF", multipart, true},
      {"multipart, canonical text, CR LF", multipart_crlf, true},
      {"multipart, binary content: its LF line ends come out CR LF",
       Sign(xml, "-binary -outform SMIME"), true},
      {"multipart, the old type x-pkcs7-signature",
       Replace(Replace(multipart, "application/pkcs7-signature",
                       "application/x-pkcs7-signature"),
               "application/pkcs7-signature", "application/x-pkcs7-signature"),
       true},
      {"multipart, no preamble", Replace(multipart, preamble, ""), true},
      {"multipart, CR LF, no preamble",
       Replace(multipart_crlf, WithCrLf(preamble), ""), true},
      {"multipart, boundary folded onto a line of its own",
       Replace(multipart, "; boundary=", ";\n boundary="), true},
      {"multipart, content lines around libcrypto's line length",
       Sign(LongLines(), "-binary -outform SMIME"), true},
      {"multipart, the same with CR LF",
       Sign(WithCrLf(LongLines()), "-binary -outform SMIME"), true},
      {"multipart, an epilogue after the closing boundary",
       multipart + "epilogo\n", true},
      // multipart shapes left to libcrypto.
      {"multipart, no closing boundary",
       multipart.substr(0, multipart.rfind("------")), false},
      {"multipart, no boundary parameter",
       Replace(multipart, "boundary=", "limite="), false},
      {"multipart, a signature part of another type",
       Replace(multipart, "Content-Type: application/pkcs7-signature",
               "Content-Type: text/plain"),
       false},
  };
}

TEST(ReadPlainSmime, AgreesWithLibcryptoOnEveryShape) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(ReadPlainSmime(row.message).has_value(), row.taken);
    EXPECT_EQ(CompareWithLibcrypto(row.message), "");
  }
}

// The quick reader must be what a run takes: the S/MIME form unwraps the
// message, and its content is libcrypto's.
TEST(ReadPlainSmime, TheEnvelopeStepTakesItAndGivesLibcryptosContent) {
  for (const Row& row : Rows()) {
    if (!row.taken) continue;
    SCOPED_TRACE(row.rule);
    const std::string expected = testing::LibcryptoAnswer(row.message);
    ASSERT_TRUE(expected.starts_with("content ")) << expected;
    const Unwrapped unwrapped = UnwrapEnvelopeBytes(FileBytes(row.message));
    EXPECT_TRUE("content " + std::string(unwrapped.content.view()) == expected);
    ASSERT_EQ(unwrapped.layers.size(), 1u);
    EXPECT_TRUE(unwrapped.layers[0].form.starts_with("smime-"))
        << unwrapped.layers[0].form;
  }
}

// The multipart/signed content is the canonical text libcrypto gives: the
// first part, line ends CR LF, the one before the boundary not included.
TEST(ReadPlainSmime, MultipartContentIsTheCanonicalText) {
  const std::string message =
      Sign("<a>\nb\r\n</a>\n", "-binary -outform SMIME");
  const std::optional<SmimeMessage> read = ReadPlainSmime(message);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->content, "<a>\r\nb\r\n</a>\r\n");
}

}  // namespace
}  // namespace quillovar
