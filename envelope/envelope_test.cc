// The envelope layer from memory and from files, over envelopes that the
// openssl command line makes at test time and over a few real ones.
#include <gtest/gtest.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "envelope/ber_walk.h"
#include "envelope/envelope_testing.h"
#include "envelope/openssl_ptr.h"
#include "envelope/unwrap.h"
#include "platform/files.h"
#include "text/base64.h"
#include "text/error.h"

namespace quillovar {
namespace {

using testing::BreakCertificate;
using testing::BreakSignedAttribute;
using testing::DataPath;
using testing::EncodeBase64;
using testing::ListFolder;
using testing::ReadFile;
using testing::SampleInvoice;
using testing::SignDer;
using testing::Signer;
using testing::TempDir;
using testing::WithCrLf;

const std::string kBom = "\xEF\xBB\xBF";

const std::string& Sign(const std::string& content,
                        const std::string& options) {
  return Signer::Get().Sign(content, options);
}

// The sample invoice with CR LF line ends, as most signed invoices have them
// and as S/MIME carries text.
std::string Xml() { return WithCrLf(SampleInvoice()); }

// Larger than the 4096-byte pieces openssl streams, so that a streamed
// envelope carries its content in several chunks.
std::string BigXml() {
  return Xml() + "<!-- " + std::string(9000, '.') + " -->\r\n";
}

// A DER envelope (header 30 82 HH LL) whose byte at index 2 or 3 holds
// value, and its content: the content is padded until the length field hits
// the value. ECDSA signatures vary by a byte or two, hence the loop, with a
// new filler each time so that every attempt is a new signature.
std::pair<std::string, std::string> DerWithLengthByte(size_t index,
                                                      unsigned char value) {
  long padding = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::string content =
        "<?xml version=\"1.0\"?>\r\n<x>" +
        std::string(padding, static_cast<char>('a' + attempt)) + "</x>\r\n";
    const std::string& der = SignDer(content);
    if (static_cast<unsigned char>(der[index]) == value) {
      return {der, content};
    }
    const long length = (static_cast<unsigned char>(der[2]) << 8) |
                        static_cast<unsigned char>(der[3]);
    long target = index == 2 ? (value << 8) | 0x80 : (length & ~0xFFL) | value;
    if (target < length && padding + target - length < 0) {
      target += 256;
    }
    padding += target - length;
  }
  ADD_FAILURE() << "no envelope with byte " << index << " = " << int{value};
  return {};
}

// Small BER building blocks for hand-made envelopes.
std::string Tlv(unsigned char tag, const std::string& body) {
  std::string out(1, static_cast<char>(tag));
  const size_t n = body.size();
  if (n < 128) {
    out += static_cast<char>(n);
  } else {
    out += '\x82';
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  }
  return out + body;
}
std::string Indefinite(unsigned char tag, const std::string& body) {
  return std::string{static_cast<char>(tag), '\x80'} + body +
         std::string(2, '\0');
}
const std::string kSignedDataOid =
    Tlv(0x06, "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02");
const std::string kDataOid = Tlv(0x06, "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x01");
const std::string kVersion = Tlv(0x02, "\x01");
const std::string kNoDigests = Tlv(0x31, "");

// ContentInfo { signedData, [0] SignedData { version, digests, encapsulated,
// signers } } with definite lengths.
std::string SignedData(const std::string& encapsulated,
                       const std::string& signers) {
  return Tlv(0x30,
             kSignedDataOid + Tlv(0xA0, Tlv(0x30, kVersion + kNoDigests +
                                                      encapsulated + signers)));
}

// The same with indefinite lengths, closed by end-of-contents markers.
std::string IndefiniteSignedData(const std::string& encapsulated,
                                 const std::string& signers) {
  return Indefinite(
      0x30, kSignedDataOid +
                Indefinite(0xA0, Indefinite(0x30, kVersion + kNoDigests +
                                                      encapsulated + signers)));
}

// The envelope with its last byte, a final end-of-contents byte, changed:
// damage after the content and the signer infos.
std::string WithWrongLastByte(std::string envelope) {
  envelope.back() = '\x01';
  return envelope;
}

// text with every from replaced by to.
std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// One-line text cut into CR LF lines of 76, each ending in a blank or a tab.
std::string LinesEndingInBlanks(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); i += 76) {
    out += line.substr(i, 76) + (i / 76 % 2 == 0 ? " " : "\t") + "\r\n";
  }
  return out;
}

// content signed times times over, one envelope inside the next.
std::string SignedTimes(const std::string& content, int times) {
  std::string envelope = content;
  for (int i = 0; i < times; ++i) envelope = SignDer(envelope);
  return envelope;
}

// The content the walk finds in ber, joined, with whether signers follow.
std::optional<std::pair<std::string, bool>> Walked(std::string_view ber) {
  const std::optional<SignedContent> found = FindSignedContent(ber);
  if (!found) return std::nullopt;
  return std::pair(std::string(JoinPieces(found->pieces).view()),
                   found->signed_by_someone);
}

// A signer that PKCS#7 parses: version, issuer (empty name) and serial,
// digest algorithm, signature algorithm, signature.
std::string OneSigner() {
  const std::string sha256 =
      Tlv(0x30, Tlv(0x06, "\x60\x86\x48\x01\x65\x03\x04\x02\x01"));
  const std::string ecdsa =
      Tlv(0x30, Tlv(0x06, "\x2A\x86\x48\xCE\x3D\x04\x03\x02"));
  return Tlv(0x31,
             Tlv(0x30, kVersion + Tlv(0x30, Tlv(0x30, "") + kVersion) + sha256 +
                           ecdsa + Tlv(0x04, std::string(1, '\0'))));
}

struct Failure {
  std::string kind;
  std::string message;
};

Failure FailureOf(const std::string& envelope) {
  try {
    UnwrapEnvelopeBytes(FileBytes(envelope));
  } catch (const Error& e) {
    return {e.kind(), e.message()};
  }
  return {"(none)", ""};
}

// The content libcrypto's own decoding hands out, certificates and all.
std::optional<std::string> LibcryptoContent(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  OpenSslPtr<PKCS7> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
  if (p7 == nullptr || !PKCS7_type_is_signed(p7.get()) ||
      sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7.get())) <= 0) {
    return std::nullopt;
  }
  const PKCS7* contents = p7->d.sign->contents;
  const ASN1_OCTET_STRING* octets =
      OBJ_obj2nid(contents->type) == NID_pkcs7_data
          ? contents->d.data
          : contents->d.other->value.octet_string;
  if (octets == nullptr) return std::nullopt;
  return std::string(
      reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
      static_cast<size_t>(ASN1_STRING_length(octets)));
}

// text with blank before and after it.
std::string Surrounded(const std::string& text, const std::string& blank) {
  std::string out = blank;
  out.append(text).append(blank);
  return out;
}

// The envelope in DER as an opaque S/MIME message, its Base64 in lines of
// width letters.
std::string OpaqueSmime(const std::string& der, size_t width) {
  return "MIME-Version: 1.0\n"
         "Content-Disposition: attachment; filename=\"smime.p7m\"\n"
         "Content-Type: application/pkcs7-mime; smime-type=signed-data; "
         "name=\"smime.p7m\"\n"
         "Content-Transfer-Encoding: base64\n\n" +
         EncodeBase64(der, width);
}

// Where the Base64 of a multipart/signed message's signature lies, as
// openssl writes it.
std::pair<size_t, size_t> SignatureBase64(const std::string& message) {
  const std::string before = "filename=\"smime.p7s\"\n\n";
  const size_t begin = message.find(before) + before.size();
  return {begin, message.find("\n\n------", begin) + 1};
}

// The DER of a multipart/signed message's signature.
std::string SignatureOf(const std::string& message) {
  const auto [begin, end] = SignatureBase64(message);
  std::unique_ptr<char[]> der;
  const std::optional<size_t> size =
      DecodeBase64(std::string_view(message).substr(begin, end - begin), &der);
  if (!size) {
    ADD_FAILURE() << "no signature found in the message";
    return "";
  }
  return std::string(der.get(), *size);
}

// The multipart/signed message with signature in its place, in Base64 lines
// of width letters.
std::string WithSignature(std::string message, const std::string& signature,
                          size_t width) {
  const auto [begin, end] = SignatureBase64(message);
  return message.replace(begin, end - begin, EncodeBase64(signature, width));
}

// d2i_PKCS7 refuses the envelope in der.
bool LibcryptoRefuses(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  const OpenSslPtr<PKCS7> p7(
      d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
  return p7 == nullptr;
}

// The content a run unwraps from envelope, or its error.
std::string ContentOrError(const std::string& envelope) {
  try {
    return std::string(UnwrapEnvelopeBytes(FileBytes(envelope)).content.view());
  } catch (const Error& e) {
    return e.kind() + ": " + e.message();
  }
}

TEST(Envelope, EveryFormGivesTheSignedContentByteForByte) {
  const std::string xml = Xml();
  const std::string lf_xml = SampleInvoice();
  const std::string big = BigXml();
  const std::string der = SignDer(xml);
  const std::string pem = Sign(xml, "-nodetach -binary -outform PEM");
  const std::string base64_lines = EncodeBase64(der, 76);
  struct Row {
    const char* rule;
    std::string envelope;
    std::string content;
  };
  const std::vector<Row> rows = {
      {"DER, definite lengths", der, xml},
      {"DER keeps LF line ends: no canonical text form is applied",
       SignDer(lf_xml), lf_xml},
      {"DER, indefinite lengths, content in chunks",
       Sign(big, "-nodetach -binary -stream -outform DER"), big},
      {"PEM labelled CMS", pem, xml},
      {"PEM labelled PKCS7", testing::Relabel(pem, "CMS", "PKCS7"), xml},
      {"PEM labelled PKCS #7 SIGNED DATA",
       testing::Relabel(pem, "CMS", "PKCS #7 SIGNED DATA"), xml},
      {"PEM after a byte order mark", kBom + pem, xml},
      {"S/MIME opaque, first line MIME-Version: 1.0",
       Sign(xml, "-nodetach -binary -outform SMIME"), xml},
      {"S/MIME multipart/signed, content beside the signature",
       Sign(xml, "-binary -outform SMIME"), xml},
      {"Base64 text on one line, no line end", EncodeBase64(der), xml},
      {"Base64 text in LF lines", base64_lines, xml},
      {"Base64 text in CR LF lines", WithCrLf(base64_lines), xml},
      {"Base64 text after a byte order mark, CR LF lines",
       kBom + WithCrLf(base64_lines), xml},
      {"Base64 text of Base64 text", EncodeBase64(base64_lines, 64), xml},
      {"Base64 text on one line, then a blank and LF",
       EncodeBase64(der) + " \n", xml},
      {"Base64 text in CR LF lines ending in a blank or a tab",
       LinesEndingInBlanks(EncodeBase64(der)), xml},
      {"Base64 text on one line with blanks inside and around it",
       Surrounded(
           Replaced(Replaced(EncodeBase64(der), "MII", "MI I"), "A", "A\t"),
           " "),
       xml},
      {"Base64 text after a byte order mark and a blank",
       kBom + " " + base64_lines, xml},
      {"Base64 text up to a NUL", base64_lines + std::string(3, '\0') + "x",
       xml},
      {"a UTF-8 byte order mark inside the content stays", SignDer(kBom + xml),
       kBom + xml},
      {"content of another type, carried in an OCTET STRING",
       Sign(xml, "-nodetach -binary -outform DER -econtent_type 1.2.3.4"), xml},
      {"signed twice", SignDer(der), xml},
      {"signed four times, the deepest nesting read", SignedTimes(xml, 4), xml},
      {"signed, Base64-encoded, signed again", SignDer(base64_lines), xml},
      {"a content that only looks like Base64 is kept", SignDer("Test"),
       "Test"},
      {"plain XML named .p7m", xml, xml},
      {"plain XML named .p7m, with a byte order mark", kBom + xml, kBom + xml},
      {"certificate libcrypto refuses: content found by walking",
       BreakCertificate(der), xml},
      {"certificate libcrypto refuses, indefinite lengths and chunks",
       BreakCertificate(Sign(big, "-nodetach -binary -stream -outform DER")),
       big},
      {"chunked content made of no chunks at all is an empty content",
       SignedData(Tlv(0x30, kDataOid + Tlv(0xA0, Indefinite(0x24, ""))),
                  OneSigner()),
       ""},
      {"damage after the content: a wrong final end-of-contents byte",
       WithWrongLastByte(Sign(big, "-nodetach -binary -stream -outform DER")),
       big},
      {"certificate libcrypto refuses, in PEM",
       "-----BEGIN PKCS7-----\n" + EncodeBase64(BreakCertificate(der), 64) +
           "-----END PKCS7-----\n",
       xml},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    std::string content;
    try {
      content = std::string(
          UnwrapEnvelopeBytes(FileBytes(row.envelope)).content.view());
    } catch (const Error& e) {
      ADD_FAILURE() << e.kind() << ": " << e.message();
    }
    EXPECT_TRUE(content == row.content)
        << content.size() << " bytes, expected " << row.content.size();
  }
}

// An envelope libcrypto refuses to decode gets one answer whatever form and
// layout carry it: every form hands its DER (and a content beside it) to
// the one signed-data reader, which walks what libcrypto refuses.
TEST(Envelope, ADamagedEnvelopeGetsOneAnswerInEveryLayout) {
  const std::string xml = Xml();
  const std::string big = BigXml();
  struct Damage {
    const char* what;
    std::string der;
    std::string content;
  };
  const std::vector<Damage> damages = {
      {"a signed attribute libcrypto refuses",
       BreakSignedAttribute(SignDer(xml)), xml},
      {"a certificate libcrypto refuses", BreakCertificate(SignDer(xml)), xml},
      {"damage after the content of a streamed envelope",
       WithWrongLastByte(Sign(big, "-nodetach -binary -stream -outform DER")),
       big},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    ASSERT_TRUE(LibcryptoRefuses(damage.der));
    const std::string& der = damage.der;
    const std::vector<std::pair<const char*, std::string>> layouts = {
        {"DER", der},
        {"PEM", "-----BEGIN PKCS7-----\n" + EncodeBase64(der, 64) +
                    "-----END PKCS7-----\n"},
        {"Base64 text", EncodeBase64(der, 76)},
        {"S/MIME, 64-letter lines as openssl writes them",
         OpaqueSmime(der, 64)},
        {"S/MIME, 76-letter lines as mail programs write them",
         OpaqueSmime(der, 76)},
        // Lines longer than the quick reader takes: libcrypto decodes them.
        {"S/MIME, 77-letter lines", OpaqueSmime(der, 77)},
        {"S/MIME, 77-letter lines, CR LF", WithCrLf(OpaqueSmime(der, 77))},
        {"S/MIME, mail headers first, 77-letter lines",
         "From: fornitore@example.com\n" + OpaqueSmime(der, 77)},
    };
    for (const auto& [layout, envelope] : layouts) {
      SCOPED_TRACE(layout);
      EXPECT_TRUE(ContentOrError(envelope) == damage.content);
    }
  }
  // multipart/signed: the signature damaged, the content beside it.
  const std::string multipart = Sign(xml, "-outform SMIME");
  const std::string broken = BreakCertificate(SignatureOf(multipart));
  ASSERT_TRUE(LibcryptoRefuses(broken));
  for (const size_t width : {64, 76, 77, 200}) {
    SCOPED_TRACE(width);
    EXPECT_TRUE(ContentOrError(WithSignature(multipart, broken, width)) == xml);
  }
}

// The first bytes decide the form; what they leave open goes to DER, PEM and
// S/MIME in turn, as libcrypto's own reader would take it. Each layer
// unwrapped is reported with its form, outermost first.
TEST(Envelope, FormsAreTriedInOrderAndEveryLayerIsReported) {
  const std::string xml = Xml();
  const std::string big = BigXml();
  const std::string der = SignDer(xml);
  const std::string pem = Sign(xml, "-nodetach -binary -outform PEM");
  const std::string base64 = EncodeBase64(der, 76);
  const std::string opaque = Sign(xml, "-nodetach -binary -outform SMIME");
  struct Row {
    const char* rule;
    std::string envelope;
    std::vector<std::string> layers;
    std::string content;
  };
  const std::vector<Row> rows = {
      {"plain XML", xml, {"xml"}, xml},
      {"DER", der, {"der"}, xml},
      {"DER after a byte order mark", kBom + der, {"der"}, xml},
      {"BER: indefinite lengths, a content in chunks",
       Sign(big, "-nodetach -binary -stream -outform DER"),
       {"ber"},
       big},
      {"PEM", pem, {"pem"}, xml},
      {"S/MIME opaque", opaque, {"smime-opaque"}, xml},
      {"S/MIME multipart/signed",
       Sign(xml, "-outform SMIME"),
       {"smime-multipart"},
       xml},
      {"Base64 text of DER", base64, {"base64", "der"}, xml},
      {"Base64 text of plain XML",
       EncodeBase64(xml, 76),
       {"base64", "xml"},
       xml},
      {"Base64 text of Base64 text",
       EncodeBase64(base64, 64),
       {"base64", "base64", "der"},
       xml},
      {"signed twice", SignDer(der), {"der", "der"}, xml},
      {"signed, Base64-encoded, signed again",
       SignDer(base64),
       {"der", "base64", "der"},
       xml},
      {"a signed content that only looks like Base64 is kept",
       SignDer("Test"),
       {"der"},
       "Test"},
      // Where the first bytes say no form.
      {"text before a PEM block: PEM, as libcrypto finds it",
       "Certificate:\n    Data: x\n" + pem,
       {"pem"},
       xml},
      {"mail headers before the MIME ones: S/MIME",
       "From: fornitore@example.com\n" + opaque,
       {"smime-opaque"},
       xml},
      {"a BEGIN line inside a header is no PEM block: S/MIME",
       "X-Note: -----BEGIN CMS-----\n" + opaque,
       {"smime-opaque"},
       xml},
      {"a message whose first byte is DER's: S/MIME once DER fails",
       "0" + opaque,
       {"smime-opaque"},
       xml},
      // A message that begins as S/MIME is S/MIME, even with a PEM envelope
      // inside: that envelope is its content, unwrapped in turn.
      {"S/MIME whose content is a PEM envelope",
       Sign(pem, "-binary -outform SMIME"),
       {"smime-multipart", "pem"},
       xml},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    try {
      const Unwrapped unwrapped = UnwrapEnvelopeBytes(FileBytes(row.envelope));
      EXPECT_TRUE(unwrapped.content.view() == row.content);
      std::vector<std::string> forms;
      for (const EnvelopeLayer& layer : unwrapped.layers) {
        forms.push_back(layer.form);
        EXPECT_TRUE(layer.signers.empty()) << "read without being asked";
      }
      EXPECT_EQ(forms, row.layers);
      // Asked for, each layer of signed data names its one signer, in every
      // form; Base64 text and plain XML are signed by nobody.
      const Unwrapped with_signers = UnwrapEnvelopeBytes(
          FileBytes(row.envelope), UnwrapOptions{.read_signers = true});
      for (const EnvelopeLayer& layer : with_signers.layers) {
        const bool signed_data = layer.form != "xml" && layer.form != "base64";
        ASSERT_EQ(layer.signers.size(), signed_data ? 1u : 0u) << layer.form;
        if (signed_data) {
          EXPECT_EQ(layer.signers[0].subject, "CN=Firmatario") << layer.form;
        }
      }
    } catch (const Error& e) {
      ADD_FAILURE() << e.kind() << ": " << e.message();
    }
  }
}

// A signed document of another kind keeps its own name only when its
// content is not XML in any of the encodings an invoice comes in.
TEST(Envelope, XmlContentIsToldByItsFirstCharacter) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    bool xml;
  } cases[] = {
      {"<a/>", true},
      {" \t\r\n<a/>", true},          // blanks first
      {"\xEF\xBB\xBF<a/>", true},     // UTF-8 byte order mark
      {"\xEF\xBB\xBF\n<a/>", true},   // and blanks after it
      {"\xFF\xFE<\0a\0"s, true},      // UTF-16, little-endian
      {"\xFF\xFE \0\n\0<\0"s, true},  // with blanks
      {"\xFE\xFF\0<\0a"s, true},      // UTF-16, big-endian
      {"\xFE\xFF\0 \0<"s, true},
      {"%PDF-1.4\n", false},
      {"", false},
      {"   ", false},
      {"\xEF\xBB\xBF", false},
      {"\xFF\xFE<", false},          // half a character
      {"\xFF\xFE \x01<\0"s, false},  // not a blank
      {"\xFE\xFF<\0"s, false},       // the wrong byte order
      {"PK\x03\x04", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(EncodeBase64(c.bytes));
    EXPECT_EQ(IsXmlContent(c.bytes), c.xml);
  }
}

TEST(Envelope, DerIsReadWhateverItsLengthBytes) {
  // A length byte LF, CR or NUL ends the first "line" of a DER envelope
  // after two or three bytes; it is still DER, not text.
  const struct {
    size_t index;
    unsigned char value;
  } rows[] = {{2, 0x0A}, {2, 0x0D}, {3, 0x0A}, {3, 0x0D}, {3, 0x00}};
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << "byte " << row.index << " = " << int{row.value});
    const auto [der, content] = DerWithLengthByte(row.index, row.value);
    ASSERT_FALSE(der.empty());
    EXPECT_EQ(UnwrapEnvelopeBytes(FileBytes(der)).content.view(), content);
  }
}

TEST(Envelope, AnEmptyContentIsWrittenAsAnEmptyFile) {
  const std::string envelope = SignedData(
      Tlv(0x30, kDataOid + Tlv(0xA0, Indefinite(0x24, ""))), OneSigner());
  testing::TempDir dir;
  testing::WriteFile(dir / "e.xml.p7m", envelope);
  EXPECT_EQ(UnwrapEnvelope(dir / "e.xml.p7m", {dir / "e.xml"}).content.view(),
            "");
  EXPECT_EQ(testing::ReadFile(dir / "e.xml"), "");
}

TEST(Envelope, TheWalkedFixturesAreOnesLibcryptoRefuses) {
  // Else the rows above that say "walking" would prove nothing.
  for (const std::string& envelope :
       {BreakCertificate(SignDer(Xml())),
        BreakCertificate(
            Sign(BigXml(), "-nodetach -binary -stream -outform DER")),
        WithWrongLastByte(
            Sign(BigXml(), "-nodetach -binary -stream -outform DER")),
        WithWrongLastByte(IndefiniteSignedData(
            Tlv(0x30, kDataOid + Tlv(0xA0, Tlv(0x04, Xml()))), Tlv(0x31, ""))),
        SignedData(Tlv(0x30, kDataOid + Tlv(0xA0, Tlv(0x04, Xml()))),
                   Tlv(0x04, "x")),
        ReadFile(DataPath("corpus/fatturaelettronicaphp/invalid.xml.p7m"))}) {
    const auto* p = reinterpret_cast<const unsigned char*>(envelope.data());
    const OpenSslPtr<PKCS7> p7(
        d2i_PKCS7(nullptr, &p, static_cast<long>(envelope.size())));
    EXPECT_EQ(p7, nullptr);
  }
}

TEST(Envelope, ErrorsKeepTheirKindAndMessage) {
  const std::string xml = Xml();
  const std::string detached = Sign(xml, "-binary -outform DER");
  const std::string broken_streamed = BreakCertificate(
      Sign(BigXml(), "-nodetach -binary -stream -outform DER"));
  // The first 4096-byte chunk made one byte longer than it is.
  std::string overrun = broken_streamed;
  const size_t chunk = overrun.find(std::string("\x04\x82\x10\x00", 4));
  ASSERT_NE(chunk, std::string::npos);
  overrun[chunk + 3] = '\x01';
  const std::string broken_der = BreakCertificate(SignDer(xml));

  struct Row {
    const char* rule;
    std::string envelope;
    Failure expected;
  };
  const Failure unreadable = {"EOpenSSL", "Unable to read PKCS7 file"};
  const std::vector<Row> rows = {
      {"an empty file has no first line",
       "",
       {"EStringListError", "List index out of bounds (0)"}},
      {"a NUL first: no first line either",
       std::string("\0MII", 4),
       {"EStringListError", "List index out of bounds (0)"}},
      {"Base64 text of a length not a multiple of 4",
       "MIIBAgB\r\n",
       {"EJVCLException", "Base64: Incorrect string format"}},
      {"text in no envelope form", "Gentile cliente,\nin allegato.\n",
       unreadable},
      {"a first line of blanks only is no Base64 text",
       " \t\r\n" + EncodeBase64(SignDer(xml), 76), unreadable},
      {"Base64 text of something that is no envelope", "QUJDRA==", unreadable},
      {"an enveloped (encrypted) message is not signed data",
       Signer::Get().Encrypt(xml),
       {"EOpenSSL", "Wrong PKCS7 format."}},
      {"plain data is not signed data",
       Signer::Get().OpenSsl("cms -data_create -outform DER", xml),
       {"EOpenSSL", "Wrong PKCS7 format."}},
      {"a detached signature without its content",
       detached,
       {"EOpenSSL", "PKCS7 has no content."}},
      {"signed data without any signer",
       SignedData(Tlv(0x30, kDataOid + Tlv(0xA0, Tlv(0x04, xml))),
                  Tlv(0x31, "")),
       {"EOpenSSL", "No signature data."}},
      {"signed data without any signer, indefinite lengths",
       IndefiniteSignedData(Tlv(0x30, kDataOid + Tlv(0xA0, Tlv(0x04, xml))),
                            Tlv(0x31, "")),
       {"EOpenSSL", "No signature data."}},
      {"walked: no signer is no signature data, damaged or not",
       WithWrongLastByte(IndefiniteSignedData(
           Tlv(0x30, kDataOid + Tlv(0xA0, Tlv(0x04, xml))), Tlv(0x31, ""))),
       {"EOpenSSL", "No signature data."}},
      {"walked: something else where the signers stand",
       SignedData(Tlv(0x30, kDataOid + Tlv(0xA0, Tlv(0x04, xml))),
                  Tlv(0x04, "x")),
       {"EOpenSSL", "No signature data."}},
      {"signed five times: nesting deeper than is read",
       SignedTimes(xml, 5),
       {"EOpenSSL", "Too many nested PKCS7 envelopes (more than 4)."}},
      {"a content that is a structure, not octets",
       SignedData(Tlv(0x30, Tlv(0x06, "\x2A\x03\x04") +
                                Tlv(0xA0, Tlv(0x30, Tlv(0x02, "\x05")))),
                  OneSigner()),
       {"EOpenSSL", "Error reading PKCS7 content."}},
      {"a real envelope whose content no longer fits its chunk",
       ReadFile(DataPath(
           "corpus/fatturaelettronica-net/IT02182030391_31_tampered.xml.p7m")),
       unreadable},
      {"walked: a chunk longer than its place is an error, not a guess",
       overrun, unreadable},
      {"walked: a truncated content is never given in part",
       broken_der.substr(0, broken_der.size() / 2), unreadable},
      {"walked: a detached signature has nothing to walk to",
       BreakCertificate(detached), unreadable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const Failure failure = FailureOf(row.envelope);
    EXPECT_EQ(failure.kind, row.expected.kind);
    EXPECT_EQ(failure.message, row.expected.message);
  }
}

TEST(FindSignedContent, WalksToTheContentAndNoFurther) {
  const std::string head = kSignedDataOid;
  auto encapsulated = [](const std::string& octets) {
    return Indefinite(0x30, kDataOid + Indefinite(0xA0, octets));
  };
  // ContentInfo and SignedData of indefinite length, cut right after the
  // encapsulated content: nothing beyond it may matter.
  auto envelope = [&](const std::string& encapsulated_info) {
    return std::string("\x30\x80", 2) + head + "\xA0\x80" + "\x30\x80" +
           kVersion + kNoDigests + encapsulated_info;
  };
  struct Row {
    const char* rule;
    std::string ber;
    std::optional<std::string> content;
  };
  const std::vector<Row> rows = {
      {"one primitive OCTET STRING, garbage where the certificates stand",
       envelope(encapsulated(Tlv(0x04, "<a/>")) + "\xFF\xFF\xFF"), "<a/>"},
      {"chunks of indefinite length joined in order",
       envelope(encapsulated(Indefinite(
           0x24, Tlv(0x04, "<a>") + Tlv(0x04, "") + Tlv(0x04, "</a>")))),
       "<a></a>"},
      {"chunks nested in chunks, definite lengths",
       envelope(encapsulated(Tlv(
           0x24, Tlv(0x04, "<a>") + Tlv(0x24, Tlv(0x04, "x") + Tlv(0x04, "y")) +
                     Tlv(0x04, "</a>")))),
       "<a>xy</a>"},
      {"a chunk running past its definite parent",
       envelope(encapsulated(std::string("\x24\x05", 2) + Tlv(0x04, "<a/>"))),
       std::nullopt},
      {"a chunk that is not an OCTET STRING",
       envelope(encapsulated(Indefinite(0x24, Tlv(0x0C, "<a/>")))),
       std::nullopt},
      {"chunks cut off before their end-of-contents",
       envelope(std::string("\x30\x80", 2) + kDataOid + "\xA0\x80" +
                "\x24\x80" + Tlv(0x04, "<a/>")),
       std::nullopt},
      {"no content: a detached signature", envelope(Indefinite(0x30, kDataOid)),
       std::nullopt},
      {"not signed data", Tlv(0x30, kDataOid + Tlv(0xA0, Tlv(0x04, "<a/>"))),
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const auto walked = Walked(row.ber);
    EXPECT_EQ(walked ? std::optional(walked->first) : std::nullopt,
              row.content);
    if (walked) {
      EXPECT_FALSE(walked->second);  // cut off before any signer
    }
  }
}

TEST(Envelope, WritesTheXmlFileBesideAndReplacesAnEarlierOne) {
  TempDir dir;
  const std::string xml = Xml();
  testing::WriteFile(dir / "f.xml.p7m", SignDer(xml));
  testing::WriteFile(dir / "f.xml", "earlier");
  EXPECT_EQ(UnwrapEnvelope(dir / "f.xml.p7m", {dir / "f.xml"}).content.view(),
            xml);
  EXPECT_EQ(ReadFile(dir / "f.xml"), xml);
  EXPECT_EQ(ReadFile(dir / "f.xml.p7m"), SignDer(xml));
  EXPECT_EQ(ListFolder(dir.path()),
            (std::vector<std::string>{"f.xml", "f.xml.p7m"}));
}

TEST(Envelope, FileErrors) {
  TempDir dir;
  testing::WriteFile(dir / "f.xml.p7m", SignDer(Xml()));
  ASSERT_EQ(CreateFolder(dir / "taken.xml"), 0);
  struct Row {
    const char* rule;
    std::string envelope;
    std::string xml;
    Failure expected;
  };
  const std::vector<Row> rows = {
      {"an envelope that cannot be opened names its absolute path",
       dir / "missing.xml.p7m",
       dir / "missing.xml",
       {"EFOpenError", "Cannot open file \"" + (dir / "missing.xml.p7m") +
                           "\". No such file or directory"}},
      {"an XML file in a folder that does not exist",
       dir / "f.xml.p7m",
       dir / "none/f.xml",
       {"EOpenSSL", "Error creating output file."}},
      {"a folder where the XML file should go",
       dir / "f.xml.p7m",
       dir / "taken.xml",
       {"EOpenSSL", "Error creating output file."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    Failure failure{"(none)", ""};
    try {
      UnwrapEnvelope(row.envelope, {row.xml});
    } catch (const Error& e) {
      failure = {e.kind(), e.message()};
    }
    EXPECT_EQ(failure.kind, row.expected.kind);
    EXPECT_EQ(failure.message, row.expected.message);
  }
  // No temporary file is left behind by any of them.
  EXPECT_EQ(ListFolder(dir.path()),
            (std::vector<std::string>{"f.xml.p7m", "taken.xml"}));
}

// The quick way skips libcrypto's decoding of the certificates; it must take
// exactly the envelopes whose content libcrypto hands out, with the same
// bytes, and leave every other one to libcrypto's errors.
TEST(Envelope, TheQuickWayAgreesWithLibcrypto) {
  const std::string xml = Xml();
  const std::string der = SignDer(xml);
  const std::vector<std::string> taken = {
      der,
      Sign(BigXml(), "-nodetach -binary -stream -outform DER"),
      Sign(xml, "-nodetach -binary -outform DER -econtent_type 1.2.3.4"),
      SignDer(der),
      ReadFile(
          DataPath("corpus/fatturaelettronicaphp/IT00484960588_ERKHK.xml.p7m")),
  };
  for (const std::string& envelope : taken) {
    SCOPED_TRACE(envelope.size());
    const std::optional<std::string> expected = LibcryptoContent(envelope);
    ASSERT_TRUE(expected.has_value());
    EXPECT_TRUE(Walked(envelope) == std::pair(*expected, true));
  }
  const std::vector<std::string> left = {
      Sign(xml, "-binary -outform DER"),  // detached
      SignedData(Tlv(0x30, kDataOid + Tlv(0xA0, Tlv(0x04, xml))),
                 Tlv(0x31, "")),  // no signer
      SignedData(Tlv(0x30, kDataOid + Tlv(0xA0, Tlv(0x04, xml))),
                 Tlv(0x04, "x")),  // something else where the signers stand
  };
  for (const std::string& envelope : left) {
    const auto walked = Walked(envelope);
    EXPECT_FALSE(walked.has_value() && walked->second);
  }
}

}  // namespace
}  // namespace quillovar
