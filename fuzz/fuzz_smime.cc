// The quick S/MIME reader against libcrypto's: wherever the quick reader
// takes a message, libcrypto must read the same envelope and content from
// it, and the envelope handed on must read as the message does. Any
// difference is a crash.
#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "envelope/smime_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without the configuration file, as the program starts libcrypto.
  static const bool initialised =
      OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
  (void)initialised;
  const std::string message(reinterpret_cast<const char*>(data), size);
  const std::string difference =
      quillovar::testing::CompareWithLibcrypto(message);
  if (!difference.empty()) {
    std::fprintf(stderr, "S/MIME reader: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
