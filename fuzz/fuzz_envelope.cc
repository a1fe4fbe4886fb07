// Envelope preparation and reading from memory, every form: Base64 text,
// DER, PEM, S/MIME, nested envelopes and the BER walk, with each layer's
// signers read as a record asks. Errors are expected; crashes, leaks and
// hangs are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "envelope/unwrap.h"
#include "text/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    quillovar::UnwrapEnvelopeBytes(
        quillovar::FileBytes(
            std::string(reinterpret_cast<const char*>(data), size)),
        {.read_signers = true});
  } catch (const quillovar::Error&) {
  }
  return 0;
}
