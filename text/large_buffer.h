#ifndef QUILLOVAR_TEXT_LARGE_BUFFER_H_
#define QUILLOVAR_TEXT_LARGE_BUFFER_H_

#include <cstddef>
#include <memory>

namespace quillovar {

// Storage for size bytes, left uninitialised. The system is asked to back a
// large buffer with huge pages: a fresh 60 MB buffer otherwise costs fifteen
// thousand page faults, more time than filling it. Only a hint; nothing
// changes where it is not taken.
std::unique_ptr<char[]> AllocateLarge(size_t size);

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_LARGE_BUFFER_H_
