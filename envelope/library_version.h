#ifndef QUILLOVAR_ENVELOPE_LIBRARY_VERSION_H_
#define QUILLOVAR_ENVELOPE_LIBRARY_VERSION_H_

#include <string>

namespace quillovar {

// The version of the libcrypto the program runs with, as it names itself
// ("OpenSSL 3.0.19 27 Jan 2026"): with shared libraries, the one loaded.
std::string CryptoLibraryVersion();

}  // namespace quillovar

#endif  // QUILLOVAR_ENVELOPE_LIBRARY_VERSION_H_
