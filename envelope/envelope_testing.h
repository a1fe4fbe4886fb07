// Envelopes for the tests, made at test time by the openssl command line
// from throwaway keys that each test binary makes once. Header-only, so that
// the unit tests and the end-to-end tests share it without a library.
#ifndef QUILLOVAR_ENVELOPE_ENVELOPE_TESTING_H_
#define QUILLOVAR_ENVELOPE_ENVELOPE_TESTING_H_

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/testing/testing.h"

namespace quillovar::testing {

class Signer {
 public:
  // The one signer of this test binary, with its EC P-256 key and
  // self-signed certificate.
  static Signer& Get() {
    static Signer signer;
    return signer;
  }

  // The envelope that `openssl cms -sign <options>` makes of content,
  // cached so that a test binary signs each content and option set once.
  const std::string& Sign(const std::string& content,
                          const std::string& options) {
    const std::string key = options + '\0' + content;
    auto found = cache_.find(key);
    if (found != cache_.end()) {
      return found->second;
    }
    return cache_[key] = OpenSsl(
               "cms -sign -signer cert.pem -inkey key.pem " + options, content);
  }

  // An enveloped (encrypted) message of content in DER, for a recipient with
  // an RSA certificate: the form that PKCS#7 also reads.
  std::string Encrypt(const std::string& content) {
    if (!testing::Exists(dir_ / "rsa.pem")) {
      Shell("cd " + dir_.path() +
            " && openssl req -x509 -newkey rsa:1024 -nodes -keyout rsakey.pem"
            " -out rsa.pem -subj /CN=Recipient -days 1 2>/dev/null");
    }
    return OpenSsl("cms -encrypt -aes128 -binary -outform DER", content,
                   "rsa.pem");
  }

  // The signer's certificate in DER.
  std::string CertificateDer() {
    return OpenSsl("x509 -outform DER", ReadFile(dir_ / "cert.pem"));
  }

  // Runs `openssl <command> -in <input> -out <output> <operands>` in the
  // signer's folder with input holding the given bytes; returns the output.
  std::string OpenSsl(const std::string& command, const std::string& input,
                      const std::string& operands = "") {
    const std::string n = std::to_string(counter_++);
    WriteFile(dir_ / ("in" + n), input);
    Shell("cd " + dir_.path() + " && openssl " + command + " -in in" + n +
          " -out out" + n + " " + operands + " 2>err" + n);
    return ReadFile(dir_ / ("out" + n));
  }

 private:
  Signer() {
    Shell("cd " + dir_.path() +
          " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256"
          " -nodes -keyout key.pem -out cert.pem -subj /CN=Firmatario -days 1"
          " 2>/dev/null");
  }

  TempDir dir_;
  std::map<std::string, std::string> cache_;
  int counter_ = 0;
};

inline const std::string& SignDer(const std::string& content) {
  return Signer::Get().Sign(content, "-nodetach -binary -outform DER");
}

// The envelope with one byte of the signer's certificate changed (the
// serial number's INTEGER tag becomes NULL), so that the certificate's own
// DER no longer decodes while every length around it stays sound.
inline std::string BreakCertificate(std::string envelope) {
  const std::string cert = Signer::Get().CertificateDer();
  const size_t at = envelope.find(cert);
  // 30 82 LL LL 30 82 LL LL A0 03 02 01 02 | 02 <serial length> ...
  constexpr size_t kSerialTag = 13;
  if (at == std::string::npos || cert.size() <= kSerialTag ||
      cert[kSerialTag] != '\x02') {
    ADD_FAILURE() << "certificate not found as expected in the envelope";
    return envelope;
  }
  envelope[at + kSerialTag] = '\x05';
  return envelope;
}

// The envelope with one byte of its signed attributes changed (the
// content-type attribute's OBJECT tag becomes NULL), so that libcrypto no
// longer decodes the signer info while every length around it stays sound.
inline std::string BreakSignedAttribute(std::string envelope) {
  // OBJECT 1.2.840.113549.1.9.3, the content-type attribute.
  const std::string oid("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x09\x03", 11);
  const size_t at = envelope.find(oid);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no content-type attribute in the envelope";
    return envelope;
  }
  envelope[at] = '\x05';
  return envelope;
}

// The PEM text with its BEGIN and END label replaced.
inline std::string Relabel(std::string pem, const std::string& from,
                           const std::string& to) {
  for (const std::string marker : {"BEGIN ", "END "}) {
    const size_t at = pem.find(marker + from + "-----");
    if (at != std::string::npos) {
      pem.replace(at + marker.size(), from.size(), to);
    }
  }
  return pem;
}

// Every LF not already preceded by CR becomes CR LF.
inline std::string WithCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      out += '\r';
    }
    out += text[i];
  }
  return out;
}

// The bundled sample invoice: two attachments, fattura.pdf and ddt.txt.
inline std::string SampleInvoice() {
  return ReadFile(DataPath("../../examples/IT01234567890_00001.xml"));
}

}  // namespace quillovar::testing

#endif  // QUILLOVAR_ENVELOPE_ENVELOPE_TESTING_H_
