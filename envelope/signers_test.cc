// The signers read from envelopes that the openssl command line makes, with
// a certificate of the Italian kind, checked against what the openssl
// command line itself says of that certificate.
#include "envelope/signers.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "envelope/envelope_testing.h"
#include "envelope/unwrap.h"
#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::ReadFile;
using testing::Shell;
using testing::TempDir;

// A signer whose certificate's subject carries a fiscal code and a VAT
// number, and a name beyond ASCII with characters RFC 2253 escapes.
class ItalianSigner {
 public:
  ItalianSigner() {
    Shell("cd " + dir_.path() +
          " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256"
          " -nodes -keyout key.pem -out cert.pem -days 30 -utf8 -subj"
          " '/C=IT/O=Societ\xC3\xA0 Rossi, \"Srl\"/"
          "serialNumber=TINIT-RSSMRA80A01H501U/CN=Mario Rossi/"
          "organizationIdentifier=VATIT-01234567890' 2>/dev/null");
  }

  // `openssl cms -sign` of content with options, in DER.
  std::string Sign(const std::string& options) const {
    testing::WriteFile(dir_ / "in", "<a/>");
    Shell("cd " + dir_.path() +
          " && openssl cms -sign -signer cert.pem -inkey key.pem -nodetach"
          " -binary -outform DER -in in -out out " +
          options);
    return ReadFile(dir_ / "out");
  }

  // What `openssl x509 <option>` prints of the certificate, after its
  // "name=".
  std::string Says(const std::string& option) const {
    Shell("openssl x509 -in " + dir_ / "cert.pem" + " -noout " + option +
          " > " + dir_ / "says");
    std::string line = ReadFile(dir_ / "says");
    line = line.substr(line.find('=') + 1);
    return line.substr(0, line.find('\n'));
  }

 private:
  TempDir dir_;
};

// ISO 8601 as openssl's -dateopt iso_8601 writes it, "2026-12-13 14:11:51Z",
// in the record's form.
std::string WithT(std::string date) {
  date[10] = 'T';
  return date;
}

TEST(ReadSigners, NamesTheCertificateAsOpensslDoes) {
  const ItalianSigner signer;
  const std::string issuer_and_subject =
      signer.Says("-subject -nameopt rfc2253,-esc_msb");
  const std::time_t before = std::time(nullptr);
  const std::vector<EnvelopeSigner> with_time = ReadSigners(signer.Sign(""));
  const std::vector<EnvelopeSigner> without_time =
      ReadSigners(signer.Sign("-noattr"));
  for (const auto* signers : {&with_time, &without_time}) {
    ASSERT_EQ(signers->size(), 1u);
    const EnvelopeSigner& s = signers->front();
    // Self-signed: the issuer is the subject.
    EXPECT_EQ(s.subject, issuer_and_subject);
    EXPECT_EQ(s.issuer, issuer_and_subject);
    EXPECT_EQ(s.serial_number, signer.Says("-serial"));
    EXPECT_EQ(s.not_before, WithT(signer.Says("-startdate -dateopt iso_8601")));
    EXPECT_EQ(s.not_after, WithT(signer.Says("-enddate -dateopt iso_8601")));
    EXPECT_EQ(s.fiscal_code, "RSSMRA80A01H501U");
    EXPECT_EQ(s.vat_number, "IT01234567890");
  }
  EXPECT_EQ(without_time.front().signing_time, std::nullopt);
  // Signed a moment ago.
  ASSERT_TRUE(with_time.front().signing_time.has_value());
  std::tm parts{};
  ASSERT_NE(strptime(with_time.front().signing_time->c_str(),
                     "%Y-%m-%dT%H:%M:%SZ", &parts),
            nullptr);
  EXPECT_LE(std::abs(std::difftime(timegm(&parts), before)), 60.0);
}

TEST(ReadSigners, ADamagedPartCostsOnlyThatPart) {
  const std::string der = testing::SignDer("<a/>");
  struct Row {
    const char* rule;
    std::string envelope;
    bool subject;       // the certificate read
    bool signing_time;  // the signing time read
  } rows[] = {
      {"intact", der, true, true},
      {"a certificate libcrypto cannot decode: the signer info still names "
       "its issuer and serial number",
       testing::BreakCertificate(der), false, true},
      {"a signed attribute libcrypto cannot decode: the others are read",
       testing::BreakSignedAttribute(der), true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const std::vector<EnvelopeSigner> signers = ReadSigners(row.envelope);
    ASSERT_EQ(signers.size(), 1u);
    EXPECT_EQ(signers[0].issuer, "CN=Firmatario");
    EXPECT_TRUE(signers[0].serial_number.has_value());
    EXPECT_EQ(signers[0].subject.has_value(), row.subject);
    EXPECT_EQ(signers[0].signing_time.has_value(), row.signing_time);
  }
  // Not signed data at all, or cut short before the signer infos.
  EXPECT_TRUE(ReadSigners("not an envelope").empty());
  EXPECT_TRUE(ReadSigners(der.substr(0, der.size() / 2)).empty());
}

TEST(ReadSigners, EveryOneInOrder) {
  TempDir dir;
  for (const char* name : {"Primo", "Secondo"}) {
    Shell("cd " + dir.path() +
          " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256"
          " -nodes -keyout " +
          name + ".key -out " + name +
          ".pem -days 1"
          " -subj /CN=" +
          name + " 2>/dev/null");
  }
  testing::WriteFile(dir / "in", "<a/>");
  Shell("cd " + dir.path() +
        " && openssl cms -sign -nodetach -binary -outform DER -in in -out out"
        " -signer Primo.pem -inkey Primo.key"
        " -signer Secondo.pem -inkey Secondo.key");
  const std::vector<EnvelopeSigner> signers =
      ReadSigners(ReadFile(dir / "out"));
  ASSERT_EQ(signers.size(), 2u);
  EXPECT_EQ(signers[0].subject, "CN=Primo");
  EXPECT_EQ(signers[1].subject, "CN=Secondo");
}

TEST(ItalianIdentifierOf, OnlyTheItalianSemanticsIdentifiers) {
  struct Row {
    const char* value;
    std::optional<std::string> fiscal_code;
    std::optional<std::string> vat_number;
  } rows[] = {
      // A person's fiscal code.
      {"TINIT-RSSMRA80A01H501U", "RSSMRA80A01H501U", std::nullopt},
      // The form Italian certificates had before, found in a real signed
      // file.
      {"IT:SNSFBA64A26H501V", "SNSFBA64A26H501V", std::nullopt},
      // A VAT number, given with its country as invoices write it.
      {"VATIT-01234567890", std::nullopt, "IT01234567890"},
      // Another country's identifiers, another kind, or none.
      {"TINDE-123456789", std::nullopt, std::nullopt},
      {"IDCIT-AB1234567", std::nullopt, std::nullopt},
      {"TINIT-", std::nullopt, std::nullopt},
      {"IT:", std::nullopt, std::nullopt},
      {"DE:123", std::nullopt, std::nullopt},
      {"tinit-RSSMRA80A01H501U", std::nullopt, std::nullopt},
      {"20187115302765", std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const ItalianIdentifier identifier = ItalianIdentifierOf(row.value);
    EXPECT_EQ(identifier.fiscal_code, row.fiscal_code);
    EXPECT_EQ(identifier.vat_number, row.vat_number);
  }
}

}  // namespace
}  // namespace quillovar
